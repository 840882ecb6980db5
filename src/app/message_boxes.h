#pragma once

namespace briefels {

// Binds the program's messages and questions to modal boxes captioned "Briefels".
void bindMessageBoxes();

} // namespace briefels
