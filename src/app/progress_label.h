#pragma once

#include <string>

#include <QLabel>

namespace briefels {

// A window's short progress text ("12 van 30", what a run just did). Hidden
// while empty. Each change paints before it returns: a run blocks the window's
// thread and does not return to the event loop until it is over.
class ProgressLabel final : public QLabel {
    Q_OBJECT

public:
    explicit ProgressLabel(QWidget& parent);

    void setProgressText(const std::string& text);
};

} // namespace briefels
