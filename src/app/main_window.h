#pragma once

#include <QMainWindow>

namespace briefels {

struct AppState;

// The main window: the participants, the draw and the sending run.
class TForm1 final : public QMainWindow {
    Q_OBJECT

public:
    explicit TForm1(AppState& state);

private:
    AppState& state_;
};

} // namespace briefels
