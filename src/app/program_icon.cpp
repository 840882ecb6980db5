#include "program_icon.h"

namespace briefels {

// The same pictures that installing puts in the icon theme (data/icons).
QIcon programIcon() {
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
        icon.addFile(QStringLiteral(":/icons/briefels-%1.png").arg(size), QSize(size, size));
    }
    return icon;
}

} // namespace briefels
