#pragma once

#include <stdexcept>
#include <string>

#include <QString>
#include <QWidget>

namespace briefels::test {

// The window's control of that object name; a test that names one the window
// lacks fails with its name.
template <typename Control> Control& child(QWidget& parent, const char* name) {
    auto* found = parent.findChild<Control*>(QString::fromUtf8(name));
    if (found == nullptr) {
        throw std::logic_error(std::string("no such control: ") + name);
    }
    return *found;
}

} // namespace briefels::test
