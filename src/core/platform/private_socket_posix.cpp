/*
 * Puts the socket's name inside the user's runtime folder, as QStandardPaths reports it.
 */
#include "platform/private_socket.h"

#include <QDir>
#include <QStandardPaths>

namespace briefels {

QString privateSocketName(const QString& name) {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation)).filePath(name);
}

} // namespace briefels
