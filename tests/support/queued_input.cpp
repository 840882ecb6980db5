/*
 * Feeds mouse and key events through Qt's window-system interface with asynchronous delivery. The
 * events wait in the queue until the event loop runs and then reach widgets as spontaneous input.
 */
#include "queued_input.h"

#include <QWidget>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>

namespace briefels::test {

namespace {

using Delivery = QWindowSystemInterface::AsynchronousDelivery;

} // namespace

void queueClick(QWidget& widget) {
    QWindow* window = widget.window()->windowHandle();
    // Both events go to the widget's centre. The local point is in coordinates of its top-level
    // window, because the events are addressed to that window's handle.
    const QPointF local = widget.mapTo(widget.window(), widget.rect().center());
    const QPointF global = widget.mapToGlobal(widget.rect().center());
    QWindowSystemInterface::handleMouseEvent<Delivery>(window, local, global, Qt::LeftButton,
                                                       Qt::LeftButton, QEvent::MouseButtonPress);
    QWindowSystemInterface::handleMouseEvent<Delivery>(window, local, global, Qt::NoButton,
                                                       Qt::LeftButton, QEvent::MouseButtonRelease);
}

void queueKey(QWidget& target, int key, Qt::KeyboardModifiers modifiers) {
    QWindow* window = target.window()->windowHandle();
    QWindowSystemInterface::handleKeyEvent<Delivery>(window, QEvent::KeyPress, key, modifiers);
    QWindowSystemInterface::handleKeyEvent<Delivery>(window, QEvent::KeyRelease, key, modifiers);
}

} // namespace briefels::test
