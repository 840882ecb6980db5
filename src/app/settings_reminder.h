#pragma once

#include "information_dialog.h"

namespace briefels {

// Shown at start-up while the server name or the reply address is missing.
class TForm4 final : public InformationDialog {
    Q_OBJECT

public:
    // The dialog's result when the user asked to go to the SMTP settings.
    static constexpr int OpenSettings = QDialog::Accepted + 1;

    explicit TForm4(QWidget* parent = nullptr);

private:
    void btnOKClick();
};

} // namespace briefels
