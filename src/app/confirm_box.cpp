/*
 * Modal question boxes built on QMessageBox, with Dutch buttons that each get an object name. The
 * answer is found by comparing clickedButton with the buttons created here. closeAskingToSave asks
 * only when there are changes, then calls the caller's save or discard callback.
 */
#include "confirm_box.h"

#include "show_modal.h"

#include <QMessageBox>
#include <QPushButton>

namespace briefels {

namespace {

// The box creates the button with the given role and owns it.
QPushButton* addButton(QMessageBox& box, const char* text, QMessageBox::ButtonRole role,
                       const char* objectName) {
    QPushButton* button = box.addButton(QString::fromUtf8(text), role);
    button->setObjectName(QString::fromUtf8(objectName));
    return button;
}

} // namespace

bool askYesNo(const std::string& question, QWidget* parent) {
    QMessageBox box(QMessageBox::Question, QStringLiteral("Briefels"),
                    QString::fromStdString(question), QMessageBox::NoButton, parent);
    box.setObjectName(QStringLiteral("ConfirmBox"));
    QPushButton* ja = addButton(box, "Ja", QMessageBox::YesRole, "btnJa");
    QPushButton* nee = addButton(box, "Nee", QMessageBox::NoRole, "btnNee");
    box.setDefaultButton(nee);
    box.setEscapeButton(nee);
    showModal(box);
    // Any way out other than "Ja", Escape included, gives false.
    return box.clickedButton() == ja;
}

SaveChoice askSaveChanges(QWidget* parent) {
    QMessageBox box(QMessageBox::Question, QStringLiteral("Briefels"),
                    QStringLiteral("Wijzigingen bewaren?"), QMessageBox::NoButton, parent);
    box.setObjectName(QStringLiteral("SaveChangesBox"));
    QPushButton* ja = addButton(box, "&Ja", QMessageBox::YesRole, "btnJa");
    QPushButton* nee = addButton(box, "&Nee", QMessageBox::NoRole, "btnNee");
    QPushButton* annuleren = addButton(box, "&Annuleren", QMessageBox::RejectRole, "btnAnnuleren");
    box.setDefaultButton(ja);
    box.setEscapeButton(annuleren);
    showModal(box);
    if (box.clickedButton() == ja)
        return SaveChoice::Save;
    if (box.clickedButton() == nee)
        return SaveChoice::Discard;
    // Escape is mapped to "Annuleren", so it ends here too, like any click that is neither "Ja"
    // nor "Nee".
    return SaveChoice::Cancel;
}

void closeAskingToSave(QWidget* window, bool changed, const std::function<void()>& save,
                       const std::function<void()>& discard) {
    // Without changes no box is shown and discard runs at once. On Cancel neither callback runs,
    // so the window stays open.
    switch (changed ? askSaveChanges(window) : SaveChoice::Discard) {
    case SaveChoice::Save:
        save();
        break;
    case SaveChoice::Discard:
        discard();
        break;
    case SaveChoice::Cancel:
        break;
    }
}

} // namespace briefels
