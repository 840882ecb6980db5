/*
 * Implements LinuxProcess on Linux by wrapping a QProcess directly, so paths need no translation.
 * Standard output is read into the shared pending buffer that readLine splits, while standard
 * error goes straight to the test's own error output.
 */
#include "linux_process.h"

#include <QProcess>
#include <QStringList>

namespace briefels::test {

class LinuxProcess::Channel final {
public:
    QProcess process;
};

LinuxProcess::LinuxProcess() : channel_(std::make_unique<Channel>()) {
    channel_->process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
}

LinuxProcess::~LinuxProcess() {
    QProcess& process = channel_->process;
    if (process.state() == QProcess::NotRunning) {
        return;
    }
    process.closeWriteChannel();
    // Closing input first lets a program that reads until end of input finish by itself; it is
    // killed only after 15 s.
    if (!process.waitForFinished(15000)) {
        process.kill();
        process.waitForFinished();
    }
}

void LinuxProcess::start(const std::string& program, const std::vector<std::string>& arguments) {
    QStringList args;
    for (const std::string& argument : arguments) {
        args << QString::fromStdString(argument);
    }
    channel_->process.start(QString::fromStdString(program), args);
}

bool LinuxProcess::waitForReadyRead(int milliseconds) {
    const bool got = channel_->process.waitForReadyRead(milliseconds);
    // Everything available is appended even after a timeout, so output that arrived at the last
    // moment is not lost.
    pending_ += channel_->process.readAll().toStdString();
    return got;
}

void LinuxProcess::write(const std::string& bytes) {
    channel_->process.write(QByteArray::fromStdString(bytes));
    channel_->process.waitForBytesWritten();
}

void LinuxProcess::closeWriteChannel() {
    channel_->process.closeWriteChannel();
}

bool LinuxProcess::waitForFinished(int milliseconds) {
    return channel_->process.waitForFinished(milliseconds);
}

int LinuxProcess::exitCode() const {
    const QProcess& process = channel_->process;
    // A crashed or killed process reports -1.
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

void LinuxProcess::kill() {
    channel_->process.kill();
    channel_->process.waitForFinished();
}

std::string pathFromLinux(const std::string& linuxPath) {
    return linuxPath;
}

} // namespace briefels::test
