#include "information_dialog.h"

#include "window_placement.h"

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>

namespace briefels {

namespace {

// The usual colour of an active window's title bar.
const QColor activeCaptionColour(0x99, 0xB4, 0xD1);

} // namespace

InformationDialog::InformationDialog(const char* text, const QString& buttonName, QWidget* parent)
    : QDialog(parent), okButton_(new QPushButton(QStringLiteral("OK"), this)) {
    setWindowTitle(QStringLiteral("Informatie"));
    setFixedSize(640, 445);
    setFont(QFont(QStringLiteral("Arial")));
    QPalette background = palette();
    background.setColor(QPalette::Window, activeCaptionColour);
    setPalette(background);
    setAutoFillBackground(true);

    auto* memo = new QPlainTextEdit(this);
    memo->setObjectName(QStringLiteral("Memo1"));
    memo->setGeometry(32, 48, 561, 241);
    memo->setReadOnly(true);
    memo->setFocusPolicy(Qt::NoFocus); // Tab skips it
    memo->setPlainText(QString::fromUtf8(text));

    okButton_->setObjectName(buttonName);
    okButton_->setGeometry(520, 336, 75, 25);
    okButton_->setDefault(true);

    centreOnScreen(*this);
}

} // namespace briefels
