#pragma once

class QDialog;

namespace briefels {

// Shows a dialog modally: the caller waits until it closes, and then the
// window that was active before is active again, as after a modal dialog on
// any desktop. Without that, some platforms leave no window active, and the
// main window's short-cut keys would wait for a click.
int showModal(QDialog& dialog);

} // namespace briefels
