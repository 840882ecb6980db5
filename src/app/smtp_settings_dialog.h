#pragma once

#include <QDialog>

namespace briefels {

struct AppState;

// The SMTP settings dialog.
class TForm2 final : public QDialog {
    Q_OBJECT

public:
    explicit TForm2(AppState& state, QWidget* parent = nullptr);

private:
    AppState& state_;
};

} // namespace briefels
