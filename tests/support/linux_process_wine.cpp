/*
 * Implements LinuxProcess for a test program under wine by passing requests to the broker through
 * files in a shared folder. Each process has a random id, and start writes id.request as JSON. The
 * exchange then runs through other files of that id: .out holds the output so far, and .in and
 * .eof carry input and its end. A .kill file asks for a kill, and .exit appears with the exit code
 * once the process has ended. Paths are converted between Windows and Linux forms through wine's
 * own kernel32 calls.
 */
#include "linux_process.h"

#include "platform/utf8_path.h"

#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <thread>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <windows.h>

namespace briefels::test {

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// wine's own kernel32 calls between its Windows and Linux file names.
using ToUnix = char*(CDECL*)(const WCHAR*);
using ToDos = WCHAR*(CDECL*)(const char*);

// GetProcAddress finds these names only under wine, so a missing one means the program is not
// running under wine.
template <typename Call> Call wineCall(const char* name) {
    const auto call = reinterpret_cast<Call>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"kernel32"), name)));
    if (call == nullptr) {
        throw std::runtime_error("this test program runs under wine only");
    }
    return call;
}

// Drive-letter form such as C:\x or C:/x. Anything else, such as "C:" alone or a relative path,
// goes to the broker unchanged.
bool isWindowsPath(const std::string& text) {
    return text.size() > 2 && std::isalpha(static_cast<unsigned char>(text[0])) && text[1] == ':' &&
           (text[2] == '\\' || text[2] == '/');
}

std::string pathToLinux(const std::string& windowsPath) {
    const std::wstring wide = utf8Path(windowsPath).wstring();
    char* unixPath = wineCall<ToUnix>("wine_get_unix_file_name")(wide.c_str());
    if (unixPath == nullptr) {
        throw std::runtime_error("no Linux name for " + windowsPath);
    }
    // The name is copied before HeapFree returns wine's buffer to the process heap.
    std::string result(unixPath);
    ::HeapFree(::GetProcessHeap(), 0, unixPath);
    return result;
}

const fs::path& brokerFolder() {
    // Converted only once: the broker folder is a Linux path fixed at build time.
    static const fs::path folder = utf8Path(pathFromLinux(BRIEFELS_LINUX_HELPER_BROKER));
    return folder;
}

std::string readAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void appendTo(const fs::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::app);
    out << bytes;
}

} // namespace

class LinuxProcess::Channel final {
public:
    fs::path file(const char* suffix) const { return brokerFolder() / (id + suffix); }

    std::string id;
    std::size_t read = 0;
    bool started = false;
};

LinuxProcess::LinuxProcess() : channel_(std::make_unique<Channel>()) {
    std::random_device seed;
    // A random 64-bit number keeps the file names of processes sharing the folder from meeting.
    channel_->id = "p" + std::to_string(std::mt19937_64(seed())());
}

LinuxProcess::~LinuxProcess() {
    // There is nothing to end if the process was never started or the broker has already written
    // its exit file.
    if (!channel_->started || fs::exists(channel_->file(".exit"))) {
        return;
    }
    closeWriteChannel();
    if (!waitForFinished(15000)) {
        kill();
    }
}

void LinuxProcess::start(const std::string& program, const std::vector<std::string>& arguments) {
    QJsonArray args;
    for (const std::string& argument : arguments) {
        args.append(QString::fromStdString(isWindowsPath(argument) ? pathToLinux(argument)
                                                                   : argument));
    }
    const QJsonObject request{{"program", QString::fromStdString(program)}, {"args", args}};
    // Written in place: wine at times refuses a rename on a busy machine. The
    // broker takes the request once it reads as a whole JSON object.
    std::ofstream out(channel_->file(".request"), std::ios::binary);
    out << QJsonDocument(request).toJson().toStdString();
    out.close();
    // A failed write throws, so the caller never waits for output from a request the broker cannot
    // see.
    if (!out) {
        throw std::runtime_error("cannot hand the request over: " +
                                 channel_->file(".request").string());
    }
    channel_->started = true;
}

bool LinuxProcess::waitForReadyRead(int milliseconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        const std::string all = readAll(channel_->file(".out"));
        // The .out file keeps growing, and read counts the bytes already taken. With 10 bytes
        // taken and a 25-byte file, bytes 10 to 24 are added.
        if (all.size() > channel_->read) {
            pending_ += all.substr(channel_->read);
            channel_->read = all.size();
            return true;
        }
        // Once the exit file is there no more output will come, so the wait ends early.
        if (std::chrono::steady_clock::now() >= until || fs::exists(channel_->file(".exit"))) {
            return false;
        }
        std::this_thread::sleep_for(10ms);
    }
}

void LinuxProcess::write(const std::string& bytes) {
    appendTo(channel_->file(".in"), bytes);
}

void LinuxProcess::closeWriteChannel() {
    // An empty .eof file is enough: its existence is the signal.
    appendTo(channel_->file(".eof"), "");
}

bool LinuxProcess::waitForFinished(int milliseconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!fs::exists(channel_->file(".exit"))) {
        if (std::chrono::steady_clock::now() >= until) {
            return false;
        }
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

int LinuxProcess::exitCode() const {
    const std::string code = readAll(channel_->file(".exit"));
    // An empty exit file counts as -1, as an abnormal end does on Linux.
    return code.empty() ? -1 : std::stoi(code);
}

void LinuxProcess::kill() {
    appendTo(channel_->file(".kill"), "");
    waitForFinished(15000);
}

std::string pathFromLinux(const std::string& linuxPath) {
    WCHAR* dosPath = wineCall<ToDos>("wine_get_dos_file_name")(linuxPath.c_str());
    if (dosPath == nullptr) {
        throw std::runtime_error("no Windows name for " + linuxPath);
    }
    std::string result = utf8String(fs::path(dosPath));
    ::HeapFree(::GetProcessHeap(), 0, dosPath);
    return result;
}

} // namespace briefels::test
