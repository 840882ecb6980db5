#include "files/log_file.h"

#include "exception.h"
#include "user_message.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <utility>

#include <QLocale>

namespace briefels {

namespace {

[[noreturn]] void fail(const std::string& text) {
    ShowMessage(text);
    throw Exception(text);
}

// The user's long time format without its time-zone name.
QString longTimeFormat(const QLocale& locale) {
    const QString format = locale.timeFormat(QLocale::LongFormat);
    QString result;
    bool quoted = false;
    for (const QChar c : format) {
        if (c == u'\'') {
            quoted = !quoted;
        }
        if (quoted || c != u't') {
            result += c;
        }
    }
    return result.trimmed();
}

std::string toStd(const QString& text) {
    return text.toStdString();
}

} // namespace

LOGFILE::LOGFILE(const std::string& fileName, Clock clock) : clock_(std::move(clock)) {
    if (fileName.empty()) {
        fail("Ontbrekende naam voor logbestand");
    }
    // Non-blocking, so that a FIFO without a reader is refused instead of waited on.
    file_ = FileDescriptor(::open(
        fileName.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600));
    const int flags = file_.valid() ? ::fcntl(file_.get(), F_GETFL) : -1;
    if (flags < 0 || ::fcntl(file_.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
        fail("Kan logbestand " + fileName + " niet openen");
    }
    fileName_ = fileName;
}

void LOGFILE::WriteLine(const std::string& text) {
    const QLocale locale;
    // Date and time are two readings of the clock, the date first.
    const std::string date = toStd(locale.toString(clock_().date(), QLocale::ShortFormat));
    const std::string time = toStd(locale.toString(clock_().time(), longTimeFormat(locale)));

    std::string line = "[" + date + ":" + time + "] ";
    for (const char c : text) {
        if (c == '\n') {
            line += '\r';
        }
        line += c;
    }
    line += "\r\n";

    struct stat before {};
    if (failed_ || ::fstat(file_.get(), &before) != 0 || !writeAll(file_.get(), line)) {
        if (!failed_ && S_ISREG(before.st_mode)) {
            // Takes out what part of the line did get in.
            [[maybe_unused]] const int ignored = ::ftruncate(file_.get(), before.st_size);
        }
        failed_ = true;
        fail("Kan niet schrijven naar logbestand " + fileName_);
    }
}

// A line fits in a free block, or in what is left of the file's last one.
void LOGFILE::CheckWritable() {
    constexpr off_t roomForALine = 512;
    struct stat file {};
    struct statvfs disk {};
    const bool room = !failed_ && ::fstat(file_.get(), &file) == 0 &&
                      ::fstatvfs(file_.get(), &disk) == 0 &&
                      (!S_ISREG(file.st_mode) || disk.f_bavail > 0 ||
                       off_t(file.st_blocks) * 512 - file.st_size >= roomForALine);
    if (!room) {
        failed_ = true;
        fail("Kan niet schrijven naar logbestand " + fileName_);
    }
}

} // namespace briefels
