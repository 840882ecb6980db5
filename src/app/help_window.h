#pragma once

#include <QWidget>

namespace briefels {

// The program's help text, in a window of its own over the main window.
class HelpWindow final : public QWidget {
    Q_OBJECT

public:
    explicit HelpWindow(QWidget* parent);
};

} // namespace briefels
