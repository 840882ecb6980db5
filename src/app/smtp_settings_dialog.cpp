#include "smtp_settings_dialog.h"

#include "app_state.h"

namespace briefels {

TForm2::TForm2(AppState& state, QWidget* parent) : QDialog(parent), state_(state) {
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("SMTP instellingen"));
    resize(640, 445);
}

} // namespace briefels
