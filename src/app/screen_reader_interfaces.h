#pragma once

namespace briefels {

// Where Qt's own accessibility falls short, screen readers get these from
// now on: the help window as a window holding a document to read (not a
// filler around a text field), and a combo box with a name of its own (a
// label's, see control_label.h) by that name rather than by the choice in it.
void installScreenReaderInterfaces();

} // namespace briefels
