#pragma once

#include <string>

#include <QWidget>

namespace briefels {

// The program's help text, in a window of its own over the main window. It
// names the folder that holds the program's files.
class HelpWindow final : public QWidget {
    Q_OBJECT

public:
    HelpWindow(const std::string& filesFolder, QWidget* parent);
};

} // namespace briefels
