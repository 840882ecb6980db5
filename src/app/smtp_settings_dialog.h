#pragma once

#include <QDialog>

namespace briefels {

struct AppState;
class Tdm;

// The SMTP settings dialog.
class TForm2 final : public QDialog {
    Q_OBJECT

public:
    TForm2(AppState& state, Tdm& dm, QWidget* parent = nullptr);

private:
    AppState& state_;
    Tdm& dm_;
};

} // namespace briefels
