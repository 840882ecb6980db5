#include "window_placement.h"

#include <algorithm>

#include <QApplication>
#include <QEvent>
#include <QRect>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace briefels {

namespace {

int fittedStart(int start, int length, int areaStart, int areaLength) {
    return std::clamp(start, areaStart, std::max(areaStart, areaStart + areaLength - length));
}

QMargins marginsOf(const QWidget& window) {
    const QRect frame = window.frameGeometry();
    const QRect inside = window.geometry();
    return {inside.left() - frame.left(), inside.top() - frame.top(),
            frame.right() - inside.right(), frame.bottom() - inside.bottom()};
}

// The frame around a window that has not been shown yet is not known; the
// frame of one that has is a good guess.
QMargins frameMargins(const QWidget& window) {
    if (!marginsOf(window).isNull()) {
        return marginsOf(window);
    }
    for (const QWidget* other : QApplication::topLevelWidgets()) {
        if (other != &window && other->isVisible()) {
            return marginsOf(*other);
        }
    }
    return {};
}

void fitOnScreen(QWidget& window) {
    const QMargins margins = frameMargins(window);
    const QSize frameExtra(margins.left() + margins.right(), margins.top() + margins.bottom());
    const QRect frame(window.pos(), window.size() + frameExtra);
    const QRect fitted =
        fittedFrame(frame, window.screen()->availableGeometry(), window.minimumSize() + frameExtra);
    if (fitted.size() != frame.size()) {
        window.resize(fitted.size() - frameExtra);
    }
    if (fitted.topLeft() != frame.topLeft()) {
        window.move(fitted.topLeft());
    }
}

// Menus, tool tips and other pop-ups are placed by the toolkit itself.
bool isOwnWindow(const QWidget& widget) {
    const Qt::WindowType type = widget.windowType();
    return widget.isWindow() && (type == Qt::Window || type == Qt::Dialog);
}

// Fits a window again once the window manager has put its frame around it.
class FrameWatcher final : public QObject {
public:
    explicit FrameWatcher(QWidget& window) : QObject(&window), window_(window) {
        window.windowHandle()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        if (event->type() == QEvent::Expose && window_.isVisible()) {
            if (!marginsOf(window_).isNull()) {
                fitOnScreen(window_);
            }
            deleteLater();
        }
        return false;
    }

private:
    QWidget& window_;
};

class ScreenKeeper final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Not when the window comes back from being minimised.
        if (event->type() == QEvent::Show && !event->spontaneous() && watched->isWidgetType()) {
            auto& widget = static_cast<QWidget&>(*watched);
            if (isOwnWindow(widget)) {
                const bool frameKnown = !marginsOf(widget).isNull();
                fitOnScreen(widget);
                if (!frameKnown && widget.windowHandle() != nullptr) {
                    new FrameWatcher(widget);
                }
            }
        }
        return false;
    }
};

} // namespace

void centreOnScreen(QWidget& window) {
    const QRect available = window.screen()->availableGeometry();
    QRect placed(QPoint(), window.size());
    placed.moveCenter(available.center());
    window.move(placed.topLeft());
}

void centreOver(QWidget& window, const QWidget& other) {
    // The client areas: their frames are alike, and one not yet shown has none yet.
    QRect placed(QPoint(), window.size());
    placed.moveCenter(other.geometry().center());
    window.setGeometry(placed);
}

QRect fittedFrame(const QRect& frame, const QRect& available, const QSize& smallest) {
    const QSize size = frame.size().boundedTo(available.size()).expandedTo(smallest);
    return {fittedStart(frame.left(), size.width(), available.left(), available.width()),
            fittedStart(frame.top(), size.height(), available.top(), available.height()),
            size.width(), size.height()};
}

void keepWindowsOnScreen(QObject& application) {
    application.installEventFilter(new ScreenKeeper(&application));
}

} // namespace briefels
