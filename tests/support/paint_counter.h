#pragma once

#include <functional>

#include <QObject>

class QWidget;

namespace briefels::test {

// Counts the paint events of one widget: those that arrive while a condition
// holds, or all of them without one.
class PaintCounter final : public QObject {
public:
    explicit PaintCounter(QWidget& widget, std::function<bool()> counting = nullptr);
    ~PaintCounter() override;

    int count() const { return count_; }
    void reset() { count_ = 0; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& widget_;
    std::function<bool()> counting_;
    int count_ = 0;
};

} // namespace briefels::test
