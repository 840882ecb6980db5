#pragma once

#include <memory>
#include <string>
#include <vector>

namespace briefels::test {

// A Linux program the tests need beside them (the test servers, openssl),
// read line by line. On Linux a child process (QProcess); in a test program
// running under wine, the Linux side's helper broker (linux_helper_broker.py,
// started by CTest) starts it, since a Linux program started from wine never
// reports back. Arguments that are Windows paths reach it as Linux paths.
class LinuxProcess final {
public:
    LinuxProcess();
    ~LinuxProcess(); // ends it: closes its input and, after a while, kills it
    LinuxProcess(const LinuxProcess&) = delete;
    LinuxProcess& operator=(const LinuxProcess&) = delete;

    void start(const std::string& program, const std::vector<std::string>& arguments);
    // Waits at most that long for more output; whether some came.
    bool waitForReadyRead(int milliseconds);
    bool canReadLine() const;
    std::string readLine(); // without its line end
    void write(const std::string& bytes);
    void closeWriteChannel();
    // Waits at most that long for the end; whether it ended.
    bool waitForFinished(int milliseconds);
    int exitCode() const;
    void kill();

private:
    class Channel;
    std::unique_ptr<Channel> channel_;
    std::string pending_; // output read but not yet taken as lines
};

// A path the Linux program named, as this program opens it: the same on
// Linux, the Windows form (Z:\…) under wine.
std::string pathFromLinux(const std::string& linuxPath);

} // namespace briefels::test
