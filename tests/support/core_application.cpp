/*
 * Static locals create the application only on the first call; argc and argv must outlive it.
 */
#include "core_application.h"

#include <QCoreApplication>

namespace briefels::test {

void useCoreApplication() {
    static int argc = 1;
    static char name[] = "briefels_test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
}

} // namespace briefels::test
