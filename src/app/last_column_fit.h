#pragma once

class QTreeView;

namespace briefels {

// Whenever the visible width of the list changes (the window is resized, a
// vertical scroll bar comes or goes), its last column takes the width the
// others leave, so that ordinary rows need no sideways scrolling. The widths
// set in between, as at a reset, stay until then.
void fitLastColumnToWidth(QTreeView& list);

} // namespace briefels
