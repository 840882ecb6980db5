#pragma once

#include "mail/mail_message.h"
#include "progress_display.h"

#include <cstddef>
#include <vector>

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace briefels {

struct AppState;
class ProgressLabel;
class Tdm;

// Lists the participants whose lot message failed, by their row number and
// address only: nothing of the draw and no name shows. "Opnieuw sturen"
// sends them their lots again, to the addresses as corrected here.
class ResendDialog final : public QDialog, private ProgressDisplay {
    Q_OBJECT

public:
    // mislukt holds the list positions that failed; afterwards, those that
    // failed again.
    ResendDialog(AppState& state, Tdm& dm, std::vector<std::size_t>& mislukt,
                 QWidget* parent = nullptr);

private:
    void btnOpnieuwClick();
    void setProgressText(const std::string& text) override;

    AppState& state_;
    Tdm& dm_;
    std::vector<std::size_t>& mislukt_;

    std::vector<QLineEdit*> adressen_; // one per failed position, in order
    QPushButton* btnOpnieuw;
    QPushButton* btnAnnuleren;
    ProgressLabel* progressLabel_;
    MailMessage Bericht;
};

} // namespace briefels
