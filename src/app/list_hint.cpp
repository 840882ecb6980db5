#include "list_hint.h"

#include <QAbstractScrollArea>
#include <QEvent>

namespace briefels {

ListHint::ListHint(const QString& text, QAbstractScrollArea& list) : QLabel(text, list.viewport()) {
    setAlignment(Qt::AlignCenter);
    setForegroundRole(QPalette::PlaceholderText);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(list.viewport()->rect());
    list.viewport()->installEventFilter(this);
}

// The viewport shrinks when a scroll bar appears; the hint keeps to its middle.
bool ListHint::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parent() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
    }
    return QLabel::eventFilter(watched, event);
}

} // namespace briefels
