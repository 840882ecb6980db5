/*
 * Shows the start-up reminder as an InformationDialog with a fixed text and two ways out. OK
 * accepts the dialog. A second button ends it with OpenSettings, so the code that runs the dialog
 * can tell a request for the SMTP settings from a plain OK.
 */
#include "settings_reminder.h"

#include "guarded_handler.h"

#include <QPushButton>

namespace briefels {

namespace {

const char* const reminderText =
    "Voordat Zelmora Briefels goed kan werken moeten er een aantal \n"
    "instellingen worden gedaan op het formulier SMTP instellingen.\n"
    "\n"
    "Met name de Servernaam en het Antwoordadres moeten worden ingesteld.\n"
    "\n"
    "De Servernaam is de naam van de SMTP server van uw ISP.\n"
    "\n"
    "Het Antwoordadres is een e-mail adres waarheen antwoorden van de \n"
    "verzonden e-mail briefels moeten worden gestuurd bij het niet kunnen \n"
    "afleveren van zo'n briefel.";

} // namespace

TForm4::TForm4(QWidget* parent) : InformationDialog(reminderText, QStringLiteral("btnOK"), parent) {
    setObjectName(QStringLiteral("Form4"));
    // The handler goes through guardedHandler, like the handlers in the other dialogs.
    connect(&okButton(), &QPushButton::clicked, this, guardedHandler(this, &TForm4::btnOKClick));

    // The way to the settings the text speaks of, for who does not know the menu yet.
    auto* openSettings = new QPushButton(QStringLiteral("&Instellingen openen"), this);
    openSettings->setObjectName(QStringLiteral("btnInstellingen"));
    openSettings->setToolTip(QStringLiteral("Naar het formulier SMTP instellingen (Ctrl+S)"));
    openSettings->setGeometry(350, 336, 160, 25);
    // done(OpenSettings) makes exec() return Accepted + 1. That value differs from both Accepted
    // and Rejected, so the caller can open the settings form afterwards.
    connect(openSettings, &QPushButton::clicked, this, [this] { done(OpenSettings); });
}

void TForm4::btnOKClick() {
    accept();
}

} // namespace briefels
