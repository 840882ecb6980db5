#pragma once

#include "information_dialog.h"

namespace briefels {

// Shown at start-up while the server name or the reply address is missing.
class TForm4 final : public InformationDialog {
    Q_OBJECT

public:
    explicit TForm4(QWidget* parent = nullptr);

private:
    void btnOKClick();
};

} // namespace briefels
