/*
 * On Windows the name passes through unchanged and serves as the pipe's name.
 */
#include "platform/private_socket.h"

namespace briefels {

QString privateSocketName(const QString& name) {
    return name;
}

} // namespace briefels
