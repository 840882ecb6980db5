/*
 * Builds a fixed-size dialog with a read-only text box and a default OK button, centred on the
 * screen. Each paint fills the background with the active title-bar colour of the current palette.
 * Subclasses reach the button through okButton().
 */
#include "information_dialog.h"

#include "system_colours.h"
#include "window_placement.h"

#include <QFont>
#include <QPainter>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>

namespace briefels {

InformationDialog::InformationDialog(const char* text, const QString& buttonName, QWidget* parent)
    : QDialog(parent), okButton_(new QPushButton(QStringLiteral("&OK"), this)) {
    setWindowTitle(QStringLiteral("Informatie"));
    setFixedSize(640, 445);
    setFont(QFont(QStringLiteral("Arial")));

    auto* memo = new QPlainTextEdit(this);
    memo->setObjectName(QStringLiteral("Memo1"));
    memo->setGeometry(32, 48, 561, 241);
    memo->setReadOnly(true);
    memo->setFocusPolicy(Qt::NoFocus); // Tab skips it
    memo->setAccessibleName(QStringLiteral("Informatie"));
    memo->setPlainText(QString::fromUtf8(text));

    // Each subclass gives the button its own object name.
    okButton_->setObjectName(buttonName);
    okButton_->setGeometry(520, 336, 75, 25);
    okButton_->setDefault(true);

    centreOnScreen(*this);
}

// Painted rather than set in the palette, so that a change of theme shows at once.
void InformationDialog::paintEvent(QPaintEvent* event) {
    // The fill comes first; the base paint then draws the dialog's own parts over it.
    QPainter(this).fillRect(rect(), activeCaptionColour(palette()));
    QDialog::paintEvent(event);
}

} // namespace briefels
