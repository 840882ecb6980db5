#include "files/log_file.h"

#include "exception.h"
#include "platform/file_io.h"
#include "user_message.h"

#include <cstdint>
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
    file_ = FileDescriptor(openAppendDescriptor(fileName));
    if (!file_.valid()) {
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

    std::uintmax_t sizeBefore = 0;
    const bool regular = !failed_ && regularFileSize(file_.get(), sizeBefore);
    if (failed_ || !writeAll(file_.get(), line)) {
        if (regular) {
            // Takes out what part of the line did get in.
            truncateFile(file_.get(), sizeBefore);
        }
        failed_ = true;
        fail("Kan niet schrijven naar logbestand " + fileName_);
    }
}

} // namespace briefels
