#include "participants_dialog.h"

#include "app_state.h"

namespace briefels {

TForm3::TForm3(AppState& state, QWidget* parent) : QDialog(parent), state_(state) {
    setObjectName(QStringLiteral("Form3"));
    setWindowTitle(QStringLiteral("Deelnemers instellingen"));
    resize(768, 640);
}

} // namespace briefels
