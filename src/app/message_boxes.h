#pragma once

namespace briefels {

// Binds the program's messages to modal boxes captioned "Briefels".
void bindMessageBoxes();

} // namespace briefels
