#include "files/log_file.h"

#include "platform/file_io.h"
#include "user_message.h"

#include <cstdint>
#include <cstdio>
#include <utility>

#include <QLocale>

namespace briefels {

namespace {

[[noreturn]] void fail(const std::string& text) {
    ShowMessage(text);
    throw LogError(text);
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

// The length in UTF-8 of a character that changes how a line shows without
// being seen: a control character (U+0000 to U+001F, U+007F to U+009F), the
// line feed and the tab among them, or a direction embedding, override or
// isolate (U+202A to U+202E, U+2066 to U+2069); 0 for any other. A line feed
// kept as it is would start a second entry that nobody wrote.
std::size_t hiddenCharacterAt(std::string_view text, std::size_t i, char32_t& code) {
    const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
    if (byte(i) < 32 || byte(i) == 127) {
        code = byte(i);
        return 1;
    }
    if (byte(i) == 0xC2 && i + 1 < text.size() && byte(i + 1) < 0xA0) {
        code = byte(i + 1);
        return 2;
    }
    if (byte(i) == 0xE2 && i + 2 < text.size() &&
        ((byte(i + 1) == 0x80 && byte(i + 2) >= 0xAA && byte(i + 2) <= 0xAE) ||
         (byte(i + 1) == 0x81 && byte(i + 2) >= 0xA6 && byte(i + 2) <= 0xA9))) {
        code = 0x2000 | (byte(i + 1) & 0x3F) << 6 | (byte(i + 2) & 0x3F);
        return 3;
    }
    return 0;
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
    restrictToOwner(file_.get()); // an older log may be open to others
    fileName_ = fileName;
}

std::string LOGFILE::lineOf(const std::string& text) const {
    const QLocale locale;
    // Date and time are two readings of the clock, the date first.
    const std::string date = toStd(locale.toString(clock_().date(), QLocale::ShortFormat));
    const std::string time = toStd(locale.toString(clock_().time(), longTimeFormat(locale)));

    std::string line = "[" + date + ":" + time + "] ";
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t code = 0;
        if (const std::size_t length = hiddenCharacterAt(text, i, code); length > 0) {
            char escaped[16];
            std::snprintf(escaped, sizeof escaped, "<U+%04X>", static_cast<unsigned>(code));
            line += escaped;
            i += length - 1;
            continue;
        }
        line += text[i];
    }
    line += "\r\n";
    return line;
}

std::size_t LOGFILE::LineSize(const std::string& text) const {
    return lineOf(text).size();
}

void LOGFILE::WriteLine(const std::string& text) {
    if (!TryWriteLine(text)) {
        fail("Kan niet schrijven naar logbestand " + fileName_);
    }
}

bool LOGFILE::TryWriteLine(const std::string& text) noexcept {
    try {
        const std::string line = lineOf(text);
        std::uintmax_t sizeBefore = 0;
        const bool regular = !failed_ && regularFileSize(file_.get(), sizeBefore);
        if (!failed_ && writeAll(file_.get(), line)) {
            return true;
        }
        if (regular) {
            // Takes out what part of the line did get in.
            truncateFile(file_.get(), sizeBefore);
        }
    } catch (...) {
        // No memory for the line: it did not go in.
    }
    failed_ = true;
    return false;
}

// The lines fit in the free blocks and what is left of the file's last one.
void LOGFILE::CheckWritable(std::uintmax_t bytes) {
    const bool room = !failed_ && hasRoomToAppend(file_.get(), bytes);
    if (!room) {
        failed_ = true;
        fail("Kan niet schrijven naar logbestand " + fileName_);
    }
}

} // namespace briefels
