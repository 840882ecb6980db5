/*
 * Counts a widget's paint events through an event filter on that widget, installed for the
 * counter's lifetime; every event passes on unchanged.
 */
#include "paint_counter.h"

#include <utility>

#include <QEvent>
#include <QWidget>

namespace briefels::test {

PaintCounter::PaintCounter(QWidget& widget, std::function<bool()> counting)
    : widget_(widget), counting_(std::move(counting)) {
    widget_.installEventFilter(this);
}

PaintCounter::~PaintCounter() {
    widget_.removeEventFilter(this);
}

bool PaintCounter::eventFilter(QObject* watched, QEvent* event) {
    // A null condition counts every paint.
    if (watched == &widget_ && event->type() == QEvent::Paint && (!counting_ || counting_())) {
        ++count_;
    }
    return false;
}

} // namespace briefels::test
