#pragma once

class QLabel;
class QWidget;

namespace briefels {

// Ties a label to the control it names: the label's underlined letter (its
// "&") moves the focus to the control, and a screen reader gives the control
// the label's text, without the "&" and a closing ":".
void labelControl(QLabel& label, QWidget& control);

} // namespace briefels
