/*
 * Keeps a tree view's last column as wide as the viewport width the other columns leave. A helper
 * object, parented to the list, hears viewport resizes through an event filter and header section
 * resizes through a signal. Both lead to fit.
 */
#include "last_column_fit.h"

#include <algorithm>

#include <QEvent>
#include <QHeaderView>
#include <QResizeEvent>
#include <QTreeView>

namespace briefels {

namespace {

class LastColumnFit final : public QObject {
public:
    explicit LastColumnFit(QTreeView& list) : QObject(&list), list_(list) {
        list.viewport()->installEventFilter(this);
        // Widths set while the list is narrower than designed must not overflow it.
        connect(list.header(), &QHeaderView::sectionResized, this, [this] {
            if (list_.header()->length() > list_.viewport()->width()) {
                fit();
            }
        });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize && watched == list_.viewport()) {
            const auto& resize = static_cast<const QResizeEvent&>(*event);
            // A change of height alone leaves the columns as they are.
            if (resize.size().width() != resize.oldSize().width()) {
                fit();
            }
        }
        return false;
    }

private:
    void fit() {
        const QHeaderView& header = *list_.header();
        const int last = header.count() - 1;
        if (last < 0) {
            return;
        }
        int others = 0;
        for (int column = 0; column < last; ++column) {
            others += header.sectionSize(column);
        }
        // A viewport 700 wide with a first column of 240 gives the last column 460. A viewport
        // narrower than the other columns gives it the header's minimum section size.
        list_.setColumnWidth(
            last, std::max(header.minimumSectionSize(), list_.viewport()->width() - others));
    }

    QTreeView& list_;
};

} // namespace

void fitLastColumnToWidth(QTreeView& list) {
    // The list is the helper's parent, so it is deleted with the list.
    new LastColumnFit(list);
}

} // namespace briefels
