#include "main_window.h"

#include "app_state.h"

namespace briefels {

TForm1::TForm1(AppState& state) : state_(state) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Briefels"));
    resize(830, 640);
}

} // namespace briefels
