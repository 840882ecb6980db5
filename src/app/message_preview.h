#pragma once

#include <string>
#include <vector>

#include <QDialog>

class QLabel;

namespace briefels {

// Shows a message read-only, as its reader will see it.
class MessagePreview final : public QDialog {
    Q_OBJECT

public:
    MessagePreview(const std::vector<std::string>& lines, QWidget* parent = nullptr);

    // A warning above the message, such as what in the template fills in nothing.
    void setWarning(const std::string& text);

private:
    QLabel* lblWaarschuwing;
};

} // namespace briefels
