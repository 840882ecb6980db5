#pragma once

#include "mail/mail_message.h"
#include "mailing/undelivered_lot.h"
#include "progress_display.h"

#include <vector>

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace briefels {

struct AppState;
class ProgressLabel;

// Lists the participants whose lot message did not arrive, by their row
// number, their own name and address, with the reason: nothing of the draw
// shows. "Opnieuw sturen" sends them their lots again, to the addresses as
// corrected here. A lot that went out without being logged is listed as
// such and never offered: it would arrive twice.
class ResendDialog final : public QDialog, private ProgressDisplay {
    Q_OBJECT

public:
    // mislukt holds the lots that did not arrive; afterwards, those that
    // still did not.
    ResendDialog(AppState& state, std::vector<UndeliveredLot>& mislukt, QWidget* parent = nullptr);

private:
    void markAddress(QLineEdit& adres);
    void btnOpnieuwClick();
    void setProgressText(const std::string& text) override;
    bool stopRequested() const override { return stopRequested_; }

    AppState& state_;
    std::vector<UndeliveredLot>& mislukt_;

    std::vector<QLineEdit*> adressen_; // one per lot, in order; null for one not offered
    QPushButton* btnOpnieuw;
    QPushButton* btnAnnuleren;
    QPushButton* btnStoppen; // shown while sending
    bool stopRequested_ = false;
    ProgressLabel* progressLabel_;
    MailMessage Bericht;
};

} // namespace briefels
