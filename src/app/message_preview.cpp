/*
 * Builds a dialog that shows the given lines in a read-only text box without wrapping. An OK
 * button accepts the dialog. Above the text sits a warning label, hidden until setWarning gets a
 * non-empty text.
 */
#include "message_preview.h"

#include "pixel_font.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace briefels {

MessagePreview::MessagePreview(const std::vector<std::string>& lines, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("MessagePreview"));
    setWindowTitle(QStringLiteral("Voorbeeld van het bericht"));
    resize(640, 480);

    auto* text = new QPlainTextEdit(this);
    text->setObjectName(QStringLiteral("Bericht"));
    text->setReadOnly(true);
    text->setFont(pixelFont("Arial", 17));
    // Each given line stays one line on screen; long lines scroll sideways.
    text->setLineWrapMode(QPlainTextEdit::NoWrap);
    QStringList shown;
    for (const std::string& line : lines) {
        shown.append(QString::fromStdString(line));
    }
    // The lines {"A", "", "B"} show as three lines with an empty one between.
    text->setPlainText(shown.join(u'\n'));

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("btnOk"));
    ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    lblWaarschuwing = new QLabel(this);
    lblWaarschuwing->setObjectName(QStringLiteral("lblWaarschuwing"));
    lblWaarschuwing->setWordWrap(true);
    lblWaarschuwing->hide();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblWaarschuwing);
    layout->addWidget(text);
    layout->addWidget(buttons);
}

void MessagePreview::setWarning(const std::string& text) {
    lblWaarschuwing->setText(QString::fromStdString(text));
    // An empty text hides the label again, so a warning can also be taken away.
    lblWaarschuwing->setVisible(!text.empty());
}

} // namespace briefels
