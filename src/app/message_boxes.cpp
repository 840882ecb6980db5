/*
 * Installs the two sinks through which the program's messages and yes/no questions appear as modal
 * boxes over the active window.
 */
#include "message_boxes.h"

#include "show_modal.h"
#include "user_message.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace briefels {

void bindMessageBoxes() {
    setMessageSink([](MessageKind kind, const std::string& text, const std::string& details) {
        // Errors carry the critical icon; every other kind shows no icon.
        QMessageBox box(kind == MessageKind::Error ? QMessageBox::Critical : QMessageBox::NoIcon,
                        QStringLiteral("Briefels"), QString::fromStdString(text), QMessageBox::Ok,
                        QApplication::activeWindow());
        // The details go in the informative text below the main text.
        box.setInformativeText(QString::fromStdString(details));
        showModal(box);
    });
    setQuestionSink([](const std::string& question, const std::string& yes, const std::string& no) {
        QMessageBox box(QMessageBox::Question, QStringLiteral("Briefels"),
                        QString::fromStdString(question), QMessageBox::NoButton,
                        QApplication::activeWindow());
        QPushButton* yesButton =
            box.addButton(QString::fromStdString(yes), QMessageBox::AcceptRole);
        QPushButton* noButton = box.addButton(QString::fromStdString(no), QMessageBox::RejectRole);
        // No is both the default and the escape button, so Enter or Escape answers no.
        box.setDefaultButton(noButton);
        box.setEscapeButton(noButton);
        showModal(box);
        // Only a click on the yes button gives true; any other way out counts as no.
        return box.clickedButton() == yesButton;
    });
}

} // namespace briefels
