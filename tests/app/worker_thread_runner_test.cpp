#include "exception.h"
#include "log_entries.h"
#include "mail/blocking_call.h"
#include "paint_counter.h"
#include "program_under_test.h"
#include "smtp_test_server.h"
#include "worker_thread_runner.h"

#include <atomic>
#include <functional>
#include <optional>

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>

#include <gtest/gtest.h>

namespace briefels {
namespace {

using Lines = std::vector<std::string>;
using Delivery = QWindowSystemInterface::AsynchronousDelivery;

// The program as main() sets it up: every blocking call on a worker thread.
// Each call gets an action that runs in the window's event loop while the
// call is still in progress.
class WorkerThreadRunnerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test::useSmtpLibrary(); }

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

    static void send(test::ProgramUnderTest& target) {
        QTest::mouseClick(&target.button("btnStuur"), Qt::LeftButton);
    }

    // Input as the window system hands it over: queued, not delivered at once.
    void queueClick(QWidget& widget) {
        QWindow* window = program.window().windowHandle();
        const QPointF local = widget.mapTo(&program.window(), widget.rect().center());
        const QPointF global = widget.mapToGlobal(widget.rect().center());
        QWindowSystemInterface::handleMouseEvent<Delivery>(
            window, local, global, Qt::LeftButton, Qt::LeftButton, QEvent::MouseButtonPress);
        QWindowSystemInterface::handleMouseEvent<Delivery>(
            window, local, global, Qt::NoButton, Qt::LeftButton, QEvent::MouseButtonRelease);
    }

    void queueKey(int key, Qt::KeyboardModifiers modifiers) {
        QWindow* window = program.window().windowHandle();
        QWindowSystemInterface::handleKeyEvent<Delivery>(window, QEvent::KeyPress, key, modifiers);
        QWindowSystemInterface::handleKeyEvent<Delivery>(window, QEvent::KeyRelease, key,
                                                         modifiers);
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
    EXPECT_EQ(log(), (Lines{"FOUT: Verzenden naar A <a@example.org>",
                            "FOUT: Verzenden naar B <b@example.org>",
                            "FOUT: Verzenden naar C <c@example.org>"}));
    EXPECT_TRUE(program.button("btnTrek").isEnabled());
}

TEST_F(WorkerThreadRunnerTest, InputDuringARunActsNeitherDuringNorAfterIt) {
    std::optional<test::SmtpTestServer> server(silentAtGreeting());
    startAndDraw(server->port());
    QPushButton& trek = program.button("btnTrek");
    ASSERT_TRUE(QTest::qWaitForWindowActive(&program.window()));
    duringCall = [&] {
        if (server) {
            queueClick(trek);                         // off now, on once the run is over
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
    EXPECT_TRUE(program.dialogs.shown().empty());

    // The same input after the run does act.
    program.dialogs.expectAndAccept();
    queueKey(Qt::Key_D, Qt::ControlModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !program.dialogs.shown().empty(); }));
    EXPECT_EQ(program.dialogs.shown(), std::vector<std::string>{"Form3"});
    ASSERT_TRUE(QTest::qWaitForWindowActive(&program.window()));
    queueClick(trek);
    EXPECT_TRUE(QTest::qWaitFor([&] { return draws == 2; }));
}

// As when the desktop session ends: the event loops stop, the calls do not.
TEST_F(WorkerThreadRunnerTest, ARunAskedToQuitFinishesBeforeTheProgramEnds) {
    const test::SmtpTestServer silentServer(silentAtGreeting());
    const test::SmtpTestServer server;
    test::ProgramUnderTest quick(silentServer.clientOptions()); // gives up after a second
    startAndDraw(quick, silentServer.port());
    duringCall = [&] {
        duringCall = nullptr;
        QCoreApplication::quit();
    };
    afterCall = [&] { quick.program.dataModule().IdSmtp1.Port = server.port(); };
    QTimer::singleShot(0, &quick.window(), [&] { send(quick); });
    QCoreApplication::exec();

    EXPECT_FALSE(returnedWhileWorking);
    EXPECT_EQ(
        test::logEntries(quick.state.files.logFile()),
        (Lines{"FOUT: Verzenden naar A <a@example.org>", "GOED: Verzenden naar B <b@example.org>",
               "GOED: Verzenden naar C <c@example.org>"}));
}

} // namespace
} // namespace briefels
