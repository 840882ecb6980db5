#include "exception.h"
#include "log_entries.h"
#include "mail/blocking_call.h"
#include "paint_counter.h"
#include "platform/sockets.h"
#include "program_under_test.h"
#include "queued_input.h"
#include "smtp_test_server.h"
#include "stalled_port.h"
#include "termination_signal.h"
#include "worker_thread_runner.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <thread>

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>
#ifdef _WIN32
#include <QtGui/private/qguiapplication_p.h>
#endif

#include <gtest/gtest.h>

namespace briefels {
namespace {

using Lines = std::vector<std::string>;
using Delivery = QWindowSystemInterface::AsynchronousDelivery;

// A server on 127.0.0.1 that keeps the client two seconds in the connection
// and then drops it, on a thread of its own: in the TCP handshake (a full
// queue, then no listener: refused) or after it (accepted, then closed
// before the greeting).
class DroppingServer final {
public:
    enum class Holds { Handshake, Greeting };

    explicit DroppingServer(Holds holds) {
        if (holds == Holds::Handshake) {
            stalled_.emplace();
            port_ = stalled_->port();
        } else {
            listener_ = openNonBlockingSocket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            socklen_t length = sizeof address;
            if (listener_ == noSocket ||
                ::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
                ::listen(listener_, 1) != 0 ||
                ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
                throw std::runtime_error("cannot listen on 127.0.0.1");
            }
            port_ = ntohs(address.sin_port);
        }
        thread_ = std::thread([this] { serve(); });
    }

    ~DroppingServer() {
        thread_.join();
        if (listener_ != noSocket) {
            closeSocket(listener_);
        }
    }

    DroppingServer(const DroppingServer&) = delete;
    DroppingServer& operator=(const DroppingServer&) = delete;

    int port() const { return port_; }

private:
    void serve() {
        PolledSocket waiting{listener_};
        const bool asked =
            listener_ != noSocket && waitForSockets({&waiting, 1}, std::chrono::seconds(15)) == 1;
        const NativeSocket client = asked ? ::accept(listener_, nullptr, nullptr) : noSocket;
        std::this_thread::sleep_for(std::chrono::seconds(2));
        if (client != noSocket) {
            closeSocket(client);
        }
        stalled_.reset();
    }

    std::optional<test::StalledPort> stalled_;
    NativeSocket listener_ = noSocket;
    int port_ = 0;
    std::thread thread_;
};

// The program as main() sets it up: every blocking call on a worker thread.
// Each call gets an action that runs in the window's event loop while the
// call is still in progress.
class WorkerThreadRunnerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        test::useSmtpLibrary();
#ifndef _WIN32
        // A shell's background job starts with SIGINT ignored, and the program keeps it so.
        std::signal(SIGINT, SIG_DFL);
#endif
    }

    WorkerThreadRunnerTest() {
        previousRunner_ = setBlockingRunner([this](const std::function<void()>& work) {
            QTimer whileWorking;
            QObject::connect(&whileWorking, &QTimer::timeout, [this] {
                if (working && duringCall) {
                    duringCall();
                }
            });
            whileWorking.start(5);
            runOnWorkerThread([this, &work] {
                working = true;
                work();
                working = false;
            });
            returnedWhileWorking = returnedWhileWorking || working;
            if (afterCall) {
                afterCall();
            }
        });
    }

    ~WorkerThreadRunnerTest() override { setBlockingRunner(std::move(previousRunner_)); }

    // A server that takes the connection and never says a word.
    static test::SmtpServerOptions silentAtGreeting() {
        test::SmtpServerOptions options;
        options.silentAt = test::SmtpServerOptions::Silence::Greeting;
        return options;
    }

    void startAndDraw(int port) { startAndDraw(program, port); }

    void startAndDraw(test::ProgramUnderTest& target, int port) {
        draws = 0;
        test::writeFile(target.state.files.settingsFile(),
                        "[Smtp]\nServernaam=127.0.0.1\nPoort=" + std::to_string(port) +
                            "\nAntwoordadres=sint@example.org\n"
                            "[Deelnemers]\nAantal=3\n"
                            "Naam0=A\nEmail0=a@example.org\n"
                            "Naam1=B\nEmail1=b@example.org\n"
                            "Naam2=C\nEmail2=c@example.org\n");
        test::writeFile(target.state.files.templateFile(), "Dag {naam}, jij trekt {briefel}.");
        target.start();
        target.state.drawSeed = [this] {
            ++draws;
            return 0u;
        };
        QTest::mouseClick(&target.button("btnTrek"), Qt::LeftButton);
        ASSERT_EQ(draws, 1);
        ASSERT_TRUE(target.button("btnStuur").isEnabled());
    }

    // The resend window, when it opens, opens once the click is over.
    static void send(test::ProgramUnderTest& target) {
        QTest::mouseClick(&target.button("btnStuur"), Qt::LeftButton);
        QCoreApplication::processEvents();
    }

    void queueKey(int key, Qt::KeyboardModifiers modifiers) {
        test::queueKey(program.window(), key, modifiers);
    }

    Lines log() { return test::logEntries(program.state.files.logFile()); }

    std::atomic<bool> working = false;
    bool returnedWhileWorking = false;
    std::function<void()> duringCall;
    std::function<void()> afterCall;
    int draws = 0;
    test::ProgramUnderTest program;

private:
    BlockingRunner previousRunner_;
};

TEST_F(WorkerThreadRunnerTest, TheWorkRunsElsewhereAndItsErrorComesBackHere) {
    QThread* ranOn = nullptr;
    try {
        runBlocking([&] {
            ranOn = QThread::currentThread();
            throw Exception("De server antwoordt niet");
        });
        ADD_FAILURE() << "no error";
    } catch (const Exception& error) {
        EXPECT_STREQ(error.what(), "De server antwoordt niet");
    }
    EXPECT_NE(ranOn, nullptr);
    EXPECT_NE(ranOn, QThread::currentThread());
}

TEST_F(WorkerThreadRunnerTest, TheListRepaintsWhileASessionWaitsOnASilentServer) {
    std::optional<test::SmtpTestServer> server(silentAtGreeting());
    startAndDraw(server->port());
    int boxesOffTheWindowThread = 0;
    program.messages.onMessage = [&](const test::MessageRecorder::Entry&) {
        boxesOffTheWindowThread += QThread::currentThread() != qApp->thread() ? 1 : 0;
    };
    QWidget& viewport = *program.listView().viewport();
    const test::PaintCounter paints(viewport, [this] { return working.load(); });
    duringCall = [&] {
        if (paints.count() == 0) {
            viewport.update();
        } else if (server) {
            server.reset(); // seen: the session need not wait any longer
        }
    };
    send(program);

    EXPECT_GT(paints.count(), 0);
    EXPECT_FALSE(server.has_value());
    EXPECT_FALSE(program.messages.entries().empty()); // the sessions' failures
    EXPECT_EQ(boxesOffTheWindowThread, 0);
    // The server went once the paint was seen: A's connection lost, B and C refused.
    EXPECT_EQ(log(),
              (Lines{"FOUT: Verzenden naar A <a@example.org> - De server heeft de "
                     "verbinding verbroken",
                     "FOUT: Verzenden naar B <b@example.org> - De server is niet bereikbaar",
                     "FOUT: Verzenden naar C <c@example.org> - De server is niet bereikbaar"}));
    EXPECT_EQ(program.dialogs.shown(), std::vector<std::string>{"ResendDialog"});
    EXPECT_TRUE(program.button("btnTrek").isEnabled());
}

// A server that holds the connection two seconds and then drops it, in the
// TCP handshake or before its greeting: all that time the window thread goes
// on (its timer fires, the list paints), and the run ends with the reason.
TEST_F(WorkerThreadRunnerTest, TheWindowPaintsWhileTheConnectionWaitsOnADroppingServer) {
    struct Case {
        const char* what;
        DroppingServer::Holds holds;
        std::string reason;
    };
    const Case cases[] = {
        {"handshake", DroppingServer::Holds::Handshake, "De server is niet bereikbaar"},
        {"greeting", DroppingServer::Holds::Greeting, "De server heeft de verbinding verbroken"},
    };
    bool started = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const DroppingServer server(c.holds);
        if (!started) {
            startAndDraw(server.port());
            started = true;
        } else {
            program.state.settings.smtpPoort = server.port();
            QTest::mouseClick(&program.button("btnTrek"), Qt::LeftButton);
        }
        std::filesystem::remove(program.state.files.logFile());
        program.messages.answer = [](const std::string&) { return false; }; // stop after A
        program.dialogs.expect([](QWidget& dialog) { static_cast<QDialog&>(dialog).reject(); });
        QWidget& viewport = *program.listView().viewport();
        const test::PaintCounter paints(viewport, [this] { return working.load(); });
        int ticks = 0; // of a 5 ms timer on the window thread, while A's session waits
        duringCall = [&] {
            ++ticks;
            viewport.update();
        };
        send(program);
        duringCall = nullptr;

        // A frozen window thread would see a tick or two in the two seconds.
        EXPECT_GT(ticks, 50);
        EXPECT_GT(paints.count(), 0);
        EXPECT_EQ(log(), Lines{"FOUT: Verzenden naar A <a@example.org> - " + c.reason});
    }
}

TEST_F(WorkerThreadRunnerTest, InputDuringARunActsNeitherDuringNorAfterIt) {
    std::optional<test::SmtpTestServer> server(silentAtGreeting());
    startAndDraw(server->port());
    QPushButton& trek = program.button("btnTrek");
    ASSERT_TRUE(QTest::qWaitForWindowActive(&program.window()));
    program.dialogs.expect([](QWidget& dialog) { dialog.close(); }); // the resend window
    duringCall = [&] {
        if (server) {
            test::queueClick(trek);                   // off now, on once the run is over
            queueKey(Qt::Key_D, Qt::ControlModifier); // the participants editor
            server.reset();                           // the run may go on
        }
    };
    send(program);
    duringCall = nullptr;
    QCoreApplication::processEvents();

    EXPECT_FALSE(server.has_value()); // the input came while a session waited
    EXPECT_EQ(log().size(), 3u);
    EXPECT_EQ(draws, 1);
    EXPECT_TRUE(trek.isEnabled());
    // Only the resend window, which opens by itself after a run with failures.
    EXPECT_EQ(program.dialogs.shown(), std::vector<std::string>{"ResendDialog"});

    // The same input after the run does act.
    program.dialogs.expectAndAccept();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&program.window()));
    queueKey(Qt::Key_D, Qt::ControlModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return program.dialogs.shown().size() == 2; }));
    EXPECT_EQ(program.dialogs.shown(), (std::vector<std::string>{"ResendDialog", "Form3"}));
    ASSERT_TRUE(QTest::qWaitForWindowActive(&program.window()));
    test::queueClick(trek);
    EXPECT_TRUE(QTest::qWaitFor([&] { return draws == 2; }));
}

// The ways the program is told to end: its own quit, and as the system
// announces the end of the session. On Linux that is SIGTERM, SIGHUP (the
// terminal or the session closing) and SIGINT (Ctrl+C); on Windows
// WM_QUERYENDSESSION, which Qt's windows platform passes on as its
// commit-data request (the offscreen platform has no such message).
struct Ending {
    const char* name;
    int signal; // 0: the program's own quit, or the commit-data request on Windows
};

const Ending endings[] = {
    {"quit", 0},
#ifdef _WIN32
    {"end of session", -1},
#else
    {"SIGTERM", SIGTERM},
    {"SIGHUP", SIGHUP},
    {"SIGINT", SIGINT},
#endif
};

void announce(const Ending& ending) {
    if (ending.signal == 0) {
        QCoreApplication::quit();
        return;
    }
#ifdef _WIN32
    QGuiApplicationPrivate::instance()->commitData();
#else
    std::raise(ending.signal);
#endif
}

// Sends from the program and tells it to end while the session waits, once
// ready says so; returns when the program's event loop has ended.
void sendAndEnd(std::function<void()>& duringCall, test::ProgramUnderTest& program,
                const Ending& ending, const std::function<bool()>& ready) {
    bool announced = false;
    duringCall = [&] {
        if (!announced && ready()) {
            announced = true;
            announce(ending);
        }
    };
    QTimer::singleShot(0, &program.window(),
                       [&] { QTest::mouseClick(&program.button("btnStuur"), Qt::LeftButton); });
    QCoreApplication::exec();
    duringCall = nullptr;
}

// As when the desktop session ends or a signal comes: the event loops stop,
// the session in progress does not; it is logged and the run ends there.
TEST_F(WorkerThreadRunnerTest, ARunAskedToQuitFinishesItsSessionBeforeTheProgramEnds) {
    for (const Ending& ending : endings) {
        SCOPED_TRACE(ending.name);
        const QuitOnTermination quitOnTermination;
        const test::SmtpTestServer silentServer(silentAtGreeting());
        test::SmtpTestServer server;
        test::ProgramUnderTest quick(silentServer.limits()); // gives up after a second
        startAndDraw(quick, silentServer.port());
        afterCall = [&] { quick.state.settings.smtpPoort = server.port(); };
        sendAndEnd(duringCall, quick, ending, [] { return true; });

        EXPECT_FALSE(returnedWhileWorking);
        EXPECT_EQ(test::logEntries(quick.state.files.logFile()),
                  Lines{"FOUT: Verzenden naar A <a@example.org> - De server antwoordt niet"});
        EXPECT_TRUE(quick.dialogs.shown().empty()); // no resend window on the way out
        EXPECT_EQ(server.connectionCount(), 0u);
    }
}

// A server that takes the message and leaves QUIT unanswered, and the
// program is told to end meanwhile: the lot is on record already.
TEST_F(WorkerThreadRunnerTest, ALotTakenIsOnRecordBeforeTheGoodbye) {
    for (const Ending& ending : endings) {
        SCOPED_TRACE(ending.name);
        const QuitOnTermination quitOnTermination;
        test::SmtpServerOptions options;
        options.silentAt = test::SmtpServerOptions::Silence::Quit;
        test::SmtpTestServer server(options);
        test::ProgramUnderTest quick(server.limits()); // waits a second for the goodbye
        startAndDraw(quick, server.port());
        std::optional<Lines> loggedAtQuit;
        sendAndEnd(duringCall, quick, ending, [&] {
            const std::vector<std::string>& events = server.events();
            if (std::find(events.begin(), events.end(), "QUIT") == events.end()) {
                return false;
            }
            loggedAtQuit = test::logEntries(quick.state.files.logFile());
            return true;
        });

        const Lines taken{"GOED: Verzenden naar A <a@example.org>"};
        EXPECT_EQ(loggedAtQuit, std::optional<Lines>(taken));
        EXPECT_EQ(test::logEntries(quick.state.files.logFile()), taken);
        EXPECT_EQ(server.waitForMessages(1).size(), 1u);
        EXPECT_EQ(server.connectionCount(), 1u); // the run ended after that session
    }
}

// Stoppen, by a click or by Escape, is the one input taken while a session
// waits: the run ends after that session, the others are left for the resend.
TEST_F(WorkerThreadRunnerTest, StoppenOrEscapeEndsTheRunAfterTheSessionInProgress) {
    std::optional<test::SmtpTestServer> silent(silentAtGreeting());
    startAndDraw(silent->port());
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape" : "Stoppen");
        if (!silent) {
            silent.emplace(silentAtGreeting());
            program.state.settings.smtpPoort = silent->port();
            QTest::mouseClick(&program.button("btnTrek"), Qt::LeftButton);
        }
        std::filesystem::remove(program.state.files.logFile());
        program.messages.clear();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&program.window()));
        QPushButton& stoppen = program.button("btnStoppen");
        EXPECT_FALSE(stoppen.isVisible());
        EXPECT_EQ(stoppen.accessibleName(), QStringLiteral("Stoppen"));
        bool shownDuringRun = false;
        bool queued = false;
        duringCall = [&] {
            if (silent && queued && !stoppen.isEnabled()) {
                silent.reset(); // stop taken: the session may end now
            } else if (silent && !queued) {
                queued = true;
                shownDuringRun = stoppen.isVisible();
                if (escape) {
                    queueKey(Qt::Key_Escape, Qt::NoModifier);
                } else {
                    test::queueClick(stoppen);
                }
            }
        };
        bool thirdOffered = false;
        program.dialogs.expect([&](QWidget& dialog) {
            thirdOffered = dialog.findChild<QLineEdit*>("adres3") != nullptr; // not tried
            static_cast<QDialog&>(dialog).reject();
        });
        send(program);
        duringCall = nullptr;

        EXPECT_TRUE(shownDuringRun);
        EXPECT_FALSE(stoppen.isVisible());
        EXPECT_TRUE(thirdOffered);
        // A's session was on its way: it ends and is logged; B and C are not tried.
        ASSERT_EQ(log().size(), 1u);
        EXPECT_TRUE(log()[0].starts_with("FOUT: Verzenden naar A <a@example.org> - ")) << log()[0];
        EXPECT_TRUE(program.button("btnTrek").isEnabled());
    }
    EXPECT_EQ(program.dialogs.shown(), (std::vector<std::string>{"ResendDialog", "ResendDialog"}));
}

// The close box during a run asks first. Nee (or Escape, which is Nee there
// and not Stoppen) lets the run go on; Ja ends it after the session on its
// way, logged, and then the program.
TEST_F(WorkerThreadRunnerTest, ClosingTheWindowDuringARunAsksWhetherToStopAndQuit) {
    struct Case {
        const char* answer;
        std::function<void(QWidget& box)> give;
        bool quits;
    };
    const Case cases[] = {
        {"Nee", [](QWidget& box) { test::queueClick(*box.findChild<QPushButton*>("btnNee")); },
         false},
        {"Escape", [](QWidget& box) { test::queueKey(box, Qt::Key_Escape); }, false},
        {"Ja", [](QWidget& box) { test::queueClick(*box.findChild<QPushButton*>("btnJa")); }, true},
    };
    test::SmtpServerOptions slow;
    slow.greetingDelaySeconds = 0.5; // the close comes while A's session waits
    test::SmtpTestServer server(slow);
    startAndDraw(server.port());
    std::size_t sent = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        if (!program.button("btnStuur").isEnabled()) {
            QTest::mouseClick(&program.button("btnTrek"), Qt::LeftButton); // asked, and Ja
        }
        std::filesystem::remove(program.state.files.logFile());
        ASSERT_TRUE(QTest::qWaitForWindowActive(&program.window()));
        duringCall = [this] {
            duringCall = nullptr;
            QWindowSystemInterface::handleCloseEvent<Delivery>(program.window().windowHandle());
        };
        QString question;
        program.dialogs.expect([&](QWidget& box) {
            question = qobject_cast<QMessageBox*>(&box)->text();
            c.give(box);
        });
        if (c.quits) {
            QTimer::singleShot(0, &program.window(), [this] { send(program); });
            QTimer watchdog; // a program that does not quit ends the test, not the machine
            watchdog.setSingleShot(true);
            QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(1); });
            watchdog.start(30000);
            EXPECT_EQ(QCoreApplication::exec(), 0);
        } else {
            send(program);
        }

        EXPECT_EQ(question, QStringLiteral("Het versturen is nog bezig. Stoppen en afsluiten?"));
        EXPECT_TRUE(program.dialogs.forgotten().empty()); // answered, not closed by the driver
        EXPECT_EQ(program.window().isVisible(), !c.quits);
        const Lines a{"GOED: Verzenden naar A <a@example.org>"};
        const Lines abc{"GOED: Verzenden naar A <a@example.org>",
                        "GOED: Verzenden naar B <b@example.org>",
                        "GOED: Verzenden naar C <c@example.org>"};
        EXPECT_EQ(log(), c.quits ? a : abc);
        sent += log().size();
        EXPECT_EQ(server.waitForMessages(sent).size(), sent);
    }
    // The question each time, and no resend window on the way out.
    EXPECT_EQ(program.dialogs.shown(),
              (std::vector<std::string>{"ConfirmBox", "ConfirmBox", "ConfirmBox"}));
}

} // namespace
} // namespace briefels
