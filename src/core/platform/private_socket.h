#pragma once

#include <QString>

namespace briefels {

// Where a local socket (QLocalServer) of the user's own goes by this name. On
// Linux in the user's runtime folder, which only the user can enter, not in
// the shared /tmp; on Windows a pipe of that name, which the server lets only
// the user open.
QString privateSocketName(const QString& name);

} // namespace briefels
