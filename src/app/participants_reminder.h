#pragma once

#include "information_dialog.h"

namespace briefels {

// Shown when a draw is asked for while there are no participants.
class TForm5 final : public InformationDialog {
    Q_OBJECT

public:
    explicit TForm5(QWidget* parent = nullptr);

private:
    void BitBtn1Click();
};

} // namespace briefels
