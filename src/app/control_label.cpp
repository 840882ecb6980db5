#include "control_label.h"

#include <QLabel>
#include <QRegularExpression>

namespace briefels {

void labelControl(QLabel& label, QWidget& control) {
    label.setBuddy(&control);
    // "&&" is a shown "&"; a single "&" marks the underlined letter.
    QString name = label.text();
    name.replace(QRegularExpression(QStringLiteral("&(.)")), QStringLiteral("\\1"));
    if (name.endsWith(u':')) {
        name.chop(1);
    }
    control.setAccessibleName(name);
}

} // namespace briefels
