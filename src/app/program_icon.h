#pragma once

#include <QIcon>

namespace briefels {

// The program's picture: a sealed envelope.
QIcon programIcon();

} // namespace briefels
