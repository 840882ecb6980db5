#include "progress_label.h"

#include <QLayout>

namespace briefels {

ProgressLabel::ProgressLabel(QWidget& parent) : QLabel(&parent) {
    setObjectName(QStringLiteral("progressLabel"));
    hide();
}

// The parent paints where the text was and where it is now, so a shorter or
// hidden text leaves nothing behind; its layout first gives a longer text room.
void ProgressLabel::setProgressText(const std::string& text) {
    const QRect before = isVisible() ? geometry() : QRect();
    setText(QString::fromStdString(text));
    setVisible(!text.empty());
    if (QLayout* layout = parentWidget()->layout()) {
        layout->activate();
    }
    parentWidget()->repaint(before.united(isVisible() ? geometry() : QRect()));
}

} // namespace briefels
