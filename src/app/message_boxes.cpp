#include "message_boxes.h"

#include "show_modal.h"
#include "user_message.h"

#include <QApplication>
#include <QMessageBox>

namespace briefels {

void bindMessageBoxes() {
    setMessageSink([](MessageKind kind, const std::string& text) {
        QMessageBox box(kind == MessageKind::Error ? QMessageBox::Critical : QMessageBox::NoIcon,
                        QStringLiteral("Briefels"), QString::fromStdString(text), QMessageBox::Ok,
                        QApplication::activeWindow());
        showModal(box);
    });
}

} // namespace briefels
