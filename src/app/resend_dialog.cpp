/*
 * Builds the dialog that lists undelivered lots, with form rows for each lot. Each lot gets a
 * label with its row number and name, either an editable address with a live warning or the
 * address as plain text, and its reason. Clicking Opnieuw gathers the addresses in the lots'
 * order, disables the buttons and runs the resend, which reports through setProgressText and polls
 * stopRequested; the dialog then accepts whatever the outcome. The ProgressDisplay side is private
 * and is handed to the resend as *this.
 */
#include "resend_dialog.h"

#include "app_state.h"
#include "error_report.h"
#include "guidance_texts.h"
#include "mail/address_check.h"
#include "mailing/lot_resend.h"
#include "progress_label.h"
#include "worker_thread_runner.h"

#include <QAction>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

namespace briefels {

ResendDialog::ResendDialog(AppState& state, std::vector<UndeliveredLot>& mislukt, QWidget* parent)
    : QDialog(parent), state_(state), mislukt_(mislukt) {
    setObjectName(QStringLiteral("ResendDialog"));
    setWindowTitle(QStringLiteral("Mislukte briefels opnieuw sturen"));
    resize(640, 400);

    auto* uitleg = new QLabel(
        QStringLiteral("Deze deelnemers hebben hun briefel niet gekregen. Verbeter zo nodig het "
                       "adres en stuur hun briefel opnieuw."),
        this);
    uitleg->setWordWrap(true);

    auto* rows = new QWidget;
    auto* form = new QFormLayout(rows);
    for (const UndeliveredLot& lot : mislukt_) {
        // at() throws when a lot's position lies past the end of the participant list.
        const DEELNEMER& deelnemer = state_.deelnemerLijst.at(lot.position);
        // Positions count from zero, so a lot at position 0 is labelled "Deelnemer 1", matching
        // the row numbers the user sees.
        const QString label = QStringLiteral("Deelnemer %1, %2:")
                                  .arg(lot.position + 1)
                                  .arg(QString::fromStdString(deelnemer.naam));
        auto* reden = new QLabel(QString::fromStdString(lot.description()));
        reden->setObjectName(QStringLiteral("reden%1").arg(lot.position + 1));
        reden->setWordWrap(true);
        QLineEdit* adres = nullptr;
        // Only an offered lot gets an editable address; any other lot shows its address as plain
        // text that cannot be changed.
        if (lot.offered()) {
            adres = new QLineEdit(QString::fromStdString(deelnemer.email));
            adres->setObjectName(QStringLiteral("adres%1").arg(lot.position + 1));
            adres->setAccessibleName(QStringLiteral("Deelnemer %1").arg(lot.position + 1));
            markAddress(*adres);
            form->addRow(label, adres);
            form->addRow(QString(), reden);
        } else {
            form->addRow(label, new QLabel(QString::fromStdString(deelnemer.email)));
            form->addRow(QString(), reden);
        }
        // Pushed for every lot, null included, so adressen_ stays index-aligned with mislukt_.
        adressen_.push_back(adres);
    }
    auto* scroll = new QScrollArea(this);
    scroll->setFocusPolicy(Qt::NoFocus); // Tab goes to the addresses in it
    scroll->setWidgetResizable(true);
    scroll->setWidget(rows);

    progressLabel_ = new ProgressLabel(*this);
    // Hidden while empty, it still keeps the buttons to the right.
    QSizePolicy keepsPlace = progressLabel_->sizePolicy();
    keepsPlace.setRetainSizeWhenHidden(true);
    progressLabel_->setSizePolicy(keepsPlace);
    btnOpnieuw = new QPushButton(QStringLiteral("&Opnieuw sturen"), this);
    btnOpnieuw->setObjectName(QStringLiteral("btnOpnieuw"));
    btnOpnieuw->setDefault(true);
    btnAnnuleren = new QPushButton(QStringLiteral("&Annuleren"), this);
    btnAnnuleren->setObjectName(QStringLiteral("btnAnnuleren"));
    btnStoppen = new QPushButton(QStringLiteral("Sto&ppen"), this);
    btnStoppen->setObjectName(QStringLiteral("btnStoppen"));
    btnStoppen->setAccessibleName(QStringLiteral("Stoppen"));
    btnStoppen->hide();
    // Sent or not, the dialog closes: what failed again is offered again.
    connect(btnOpnieuw, &QPushButton::clicked, this, [this] {
        runGuarded([this] { btnOpnieuwClick(); });
        accept();
    });
    connect(btnAnnuleren, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnStoppen, &QPushButton::clicked, this, [this] {
        stopRequested_ = true;
        btnStoppen->setEnabled(false); // the resend ends after the message on its way
    });

    auto* bottom = new QHBoxLayout;
    // A stretch of 1 lets the progress text take the spare width and push the buttons to the
    // right.
    bottom->addWidget(progressLabel_, 1);
    bottom->addWidget(btnStoppen);
    bottom->addWidget(btnOpnieuw);
    bottom->addWidget(btnAnnuleren);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(uitleg);
    // The scroll area takes the spare height, so a long list scrolls instead of growing the
    // dialog.
    layout->addWidget(scroll, 1);
    layout->addLayout(bottom);
}

// An address that is not sent gets a warning sign as it is typed, as in the
// participants editor, and says why when pointed at.
void ResendDialog::markAddress(QLineEdit& adres) {
    auto* warning = adres.addAction(style()->standardIcon(QStyle::SP_MessageBoxWarning),
                                    QLineEdit::TrailingPosition);
    warning->setObjectName(QStringLiteral("ongeldig"));
    // Connected below with warning as its context, so the connection ends when the action is
    // destroyed.
    const auto update = [&adres, warning] {
        const bool unsendable = isUnsendableAddress(adres.text().toStdString());
        warning->setVisible(unsendable);
        const QString hint =
            unsendable ? QString::fromStdString(unsendableAddressHint()) : QString();
        warning->setToolTip(hint);
        adres.setToolTip(hint);
    };
    connect(&adres, &QLineEdit::textChanged, warning, update);
    // Run once at the start, so an address that is already unsendable is marked when the dialog
    // opens.
    update();
}

void ResendDialog::btnOpnieuwClick() {
    std::vector<std::string> adressen;
    for (const QLineEdit* adres : adressen_) {
        // A lot that is not offered gets an empty string, so entry i still belongs to lot i.
        adressen.push_back(adres != nullptr ? adres->text().toStdString() : std::string());
    }
    // These buttons are not enabled again here, because the click handler accepts the dialog right
    // after this returns.
    btnOpnieuw->setEnabled(false);
    btnAnnuleren->setEnabled(false);
    // Reset, so that a stop from an earlier run cannot end this one at once.
    stopRequested_ = false;
    // Kept alive only for the length of the resend call below.
    const RunStopButton stop(*btnStoppen);
    // mislukt_ is updated in place to the lots that still failed, as the constructor's contract
    // says.
    stuurMislukteBriefelsOpnieuw(state_, mislukt_, adressen, Bericht, *this);
}

void ResendDialog::setProgressText(const std::string& text) {
    progressLabel_->setProgressText(text);
}

} // namespace briefels
