// One start-up, measured by startup_benchmark: starts either Briefels' main
// window on a folder holding briefels.ini, or a minimal Qt Widgets window built
// the same way, and prints "ready <peak RSS in KiB>" once the window has painted
// its content. Then it quits.
#include "app_state.h"
#include "application.h"
#include "mail/smtp_library.h"
#include "program.h"
#include "program_icon.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <QEvent>
#include <QLabel>
#include <QMainWindow>
#include <QTreeWidget>

namespace {

using namespace briefels;

long peakRssKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::atol(line.c_str() + 6);
        }
    }
    return -1;
}

// Quits once the watched widget paints and the condition holds.
class FirstPaint final : public QObject {
public:
    FirstPaint(QWidget& widget, std::function<bool()> ready) : ready_(std::move(ready)) {
        widget.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && ready_()) {
            // Report after this paint has been done.
            QMetaObject::invokeMethod(
                qApp,
                [] {
                    std::printf("ready %ld\n", peakRssKiB());
                    std::fflush(stdout);
                    QCoreApplication::exit(0);
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    std::function<bool()> ready_;
};

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: startup_probe hello | briefels <folder> <participants>\n");
        return 2;
    }
    const std::string mode = argv[1];
    BriefelsApplication app(argc, argv);
    app.setWindowIcon(programIcon());
    if (mode == "hello") {
        QMainWindow window;
        auto* label = new QLabel(QStringLiteral("Hallo"), &window);
        window.setCentralWidget(label);
        window.resize(830, 640);
        FirstPaint painted(*label, [] { return true; });
        window.show();
        return app.exec();
    }
    const SmtpLibrary smtpLibrary;
    AppState state(AppFiles(std::string(argv[2]) + "/briefels"));
    Program program(state);
    auto* list = program.mainWindow().findChild<QTreeWidget*>(QStringLiteral("ListView1"));
    const int expected = std::atoi(argv[3]);
    FirstPaint painted(*list->viewport(),
                       [list, expected] { return list->topLevelItemCount() == expected; });
    program.mainWindow().show();
    return app.exec();
}
