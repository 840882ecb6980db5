#include "resend_dialog.h"

#include "app_state.h"
#include "data_module.h"
#include "error_report.h"
#include "mailing/lot_resend.h"
#include "progress_label.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace briefels {

ResendDialog::ResendDialog(AppState& state, Tdm& dm, std::vector<std::size_t>& mislukt,
                           QWidget* parent)
    : QDialog(parent), state_(state), dm_(dm), mislukt_(mislukt) {
    setObjectName(QStringLiteral("ResendDialog"));
    setWindowTitle(QStringLiteral("Mislukte briefels opnieuw sturen"));
    resize(560, 360);

    auto* uitleg = new QLabel(
        QStringLiteral("Deze deelnemers hebben hun briefel niet gekregen. Verbeter zo nodig het "
                       "adres en stuur hun briefel opnieuw."),
        this);
    uitleg->setWordWrap(true);

    auto* rows = new QWidget;
    auto* form = new QFormLayout(rows);
    for (const std::size_t position : mislukt_) {
        auto* adres =
            new QLineEdit(QString::fromStdString(state_.deelnemerLijst.at(position).email));
        adres->setObjectName(QStringLiteral("adres%1").arg(position + 1));
        adres->setAccessibleName(QStringLiteral("Deelnemer %1").arg(position + 1));
        form->addRow(QStringLiteral("Deelnemer %1:").arg(position + 1), adres);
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
    // Sent or not, the dialog closes: what failed again is offered again.
    connect(btnOpnieuw, &QPushButton::clicked, this, [this] {
        runGuarded([this] { btnOpnieuwClick(); });
        accept();
    });
    connect(btnAnnuleren, &QPushButton::clicked, this, &QDialog::reject);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(progressLabel_, 1);
    bottom->addWidget(btnOpnieuw);
    bottom->addWidget(btnAnnuleren);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(uitleg);
    layout->addWidget(scroll, 1);
    layout->addLayout(bottom);
}

void ResendDialog::btnOpnieuwClick() {
    std::vector<std::string> adressen;
    for (const QLineEdit* adres : adressen_) {
        adressen.push_back(adres->text().toStdString());
    }
    btnOpnieuw->setEnabled(false);
    btnAnnuleren->setEnabled(false);
    stuurMislukteBriefelsOpnieuw(state_, dm_.IdSmtp1, mislukt_, adressen, Bericht, *this);
}

void ResendDialog::setProgressText(const std::string& text) {
    progressLabel_->setProgressText(text);
}

} // namespace briefels
