/*
 * Shows a fixed Dutch reminder that participants must be created before a draw. Its single button,
 * wired through guardedHandler, accepts the dialog and so closes it; the dialog keeps no state of
 * its own.
 */
#include "participants_reminder.h"

#include "guarded_handler.h"

#include <QPushButton>

namespace briefels {

namespace {

const char* const reminderText =
    "Voordat Zelmora Briefels kan trekken moeten er deelnemers worden \n"
    "aangemaakt in het formulier Deelnemers instellingen.\n"
    "\n"
    "Voor iedere deelnemer moet een unieke naam en een e-mail adres worden \n"
    "ingevoerd.";

} // namespace

TForm5::TForm5(QWidget* parent)
    : InformationDialog(reminderText, QStringLiteral("BitBtn1"), parent) {
    setObjectName(QStringLiteral("Form5"));
    connect(&okButton(), &QPushButton::clicked, this, guardedHandler(this, &TForm5::BitBtn1Click));
}

// Accepting is all the button does: nothing is stored, and the caller only sees the dialog end
// with a positive result.
void TForm5::BitBtn1Click() {
    accept();
}

} // namespace briefels
