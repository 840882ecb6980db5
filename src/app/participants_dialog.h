#pragma once

#include <QDialog>

namespace briefels {

struct AppState;

// The participants editor.
class TForm3 final : public QDialog {
    Q_OBJECT

public:
    explicit TForm3(AppState& state, QWidget* parent = nullptr);

private:
    AppState& state_;
};

} // namespace briefels
