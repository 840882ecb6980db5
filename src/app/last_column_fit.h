#pragma once

class QTreeView;

namespace briefels {

// Whenever the visible width of the list changes (the window is resized, a
// vertical scroll bar comes or goes), its last column takes the width the
// others leave, so that ordinary rows need no sideways scrolling. Widths set
// in between, as at a reset, stay as long as they fit.
void fitLastColumnToWidth(QTreeView& list);

} // namespace briefels
