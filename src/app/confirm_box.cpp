#include "confirm_box.h"

#include "show_modal.h"

#include <QMessageBox>
#include <QPushButton>

namespace briefels {

bool askYesNo(const std::string& question, QWidget* parent) {
    QMessageBox box(QMessageBox::Question, QStringLiteral("Briefels"),
                    QString::fromStdString(question), QMessageBox::NoButton, parent);
    box.setObjectName(QStringLiteral("ConfirmBox"));
    QPushButton* ja = box.addButton(QStringLiteral("Ja"), QMessageBox::YesRole);
    QPushButton* nee = box.addButton(QStringLiteral("Nee"), QMessageBox::NoRole);
    ja->setObjectName(QStringLiteral("btnJa"));
    nee->setObjectName(QStringLiteral("btnNee"));
    box.setDefaultButton(nee);
    box.setEscapeButton(nee);
    showModal(box);
    return box.clickedButton() == ja;
}

} // namespace briefels
