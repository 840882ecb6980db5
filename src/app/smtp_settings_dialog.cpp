#include "smtp_settings_dialog.h"

#include "app_state.h"

namespace briefels {

TForm2::TForm2(AppState& state, Tdm& dm, QWidget* parent)
    : QDialog(parent), state_(state), dm_(dm) {
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("SMTP instellingen"));
    resize(640, 445);
}

} // namespace briefels
