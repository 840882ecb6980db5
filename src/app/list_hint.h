#pragma once

#include <QLabel>

class QAbstractScrollArea;

namespace briefels {

// A one-line hint written across the middle of a list, in the palette's
// placeholder colour. It lies over the list's viewport and is no row of the
// list: the list's rows, and clicks on them, are left alone.
class ListHint final : public QLabel {
    Q_OBJECT

public:
    ListHint(const QString& text, QAbstractScrollArea& list);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace briefels
