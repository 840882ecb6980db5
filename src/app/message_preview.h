#pragma once

#include <string>
#include <vector>

#include <QDialog>

namespace briefels {

// Shows a message read-only, as its reader will see it.
class MessagePreview final : public QDialog {
    Q_OBJECT

public:
    MessagePreview(const std::vector<std::string>& lines, QWidget* parent = nullptr);
};

} // namespace briefels
