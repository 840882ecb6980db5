/*
 * Turns a raw DNS response into SRV targets and picks the mail submission server from them. A
 * reader that checks its bounds walks the message once: it reads the header's flags and four
 * section counts, skips the questions, then reads every record. Only the answer section's
 * Internet-class SRV records are decoded, each by a second reader placed at its data. Any broken
 * field or leftover byte drops the whole answer, and the targets come back sorted, so
 * submissionServer takes the front one.
 */
#include "lookup/srv_lookup.h"

#include <algorithm>
#include <array>

namespace briefels {

namespace {

// Reads a DNS message (RFC 1035) front to back; every read checks the bounds.
class DnsReader {
public:
    explicit DnsReader(const std::vector<unsigned char>& message) : message_(message) {}

    bool number16(int& value) {
        // at_ never passes the message's size, because every advance is checked first, so this
        // subtraction cannot wrap.
        if (message_.size() - at_ < 2) {
            return false;
        }
        value = message_[at_] << 8 | message_[at_ + 1];
        at_ += 2;
        return true;
    }

    bool skip(std::size_t bytes) {
        if (message_.size() - at_ < bytes) {
            return false;
        }
        at_ += bytes;
        return true;
    }

    // A name, its compression pointers followed; "" for the root.
    bool name(std::string& text) { return nameAt(at_, text, &at_); }

    // The same for a name at a place of the message, leaving the reader where it is.
    bool nameAt(std::size_t place, std::string& text) const { return nameAt(place, text, nullptr); }

    std::size_t position() const { return at_; }
    bool atEnd() const { return at_ == message_.size(); }

private:
    bool nameAt(std::size_t place, std::string& text, std::size_t* after) const {
        text.clear();
        // Each jump goes to an earlier place, so a loop of pointers cannot last.
        std::size_t limit = place;
        for (;;) {
            if (place >= message_.size()) {
                return false;
            }
            const unsigned length = message_[place];
            if (length == 0) {
                if (after != nullptr) {
                    *after = place + 1;
                }
                return true;
            }
            // Both top bits set mark a compression pointer, a 14-bit offset made from the low six
            // bits and the next byte: 0xC0 0x0C points to offset 12, just after the header.
            if ((length & 0xc0) == 0xc0) {
                if (place + 1 >= message_.size()) {
                    return false;
                }
                const std::size_t target = (length & 0x3f) << 8 | message_[place + 1];
                // Each pointer must land strictly before the earliest place read so far, so the
                // offsets keep falling and the walk must end.
                if (target >= limit) {
                    return false;
                }
                // The caller's reader resumes after the first pointer's two bytes; later jumps
                // land elsewhere in the message and must not move it.
                if (after != nullptr) {
                    *after = place + 2;
                    after = nullptr;
                }
                place = limit = target;
                continue;
            }
            // A length of 64 or more (the 0x40 and 0x80 prefixes) and a label running past the end
            // are both refused.
            if (length > 63 || message_.size() - place - 1 < length) {
                return false;
            }
            const auto label = message_.begin() + std::ptrdiff_t(place + 1);
            // A host name's label: a dot or a control character inside would
            // make another name of it.
            if (std::any_of(label, label + length, [](unsigned char c) { return c <= ' ' || c == '.' || c == 0x7f; })) {
                return false;
            }
            if (!text.empty()) {
                text += '.';
            }
            text.append(label, label + length);
            place += 1 + length;
            // 253 characters is the longest name text there can be.
            if (text.size() > 253) {
                return false;
            }
        }
    }

    const std::vector<unsigned char>& message_;
    std::size_t at_ = 0;
};

constexpr int typeSrv = 33;
constexpr int classInternet = 1;

} // namespace

std::vector<SrvTarget> parseSrvAnswer(const std::vector<unsigned char>& answer) {
    DnsReader reader(answer);
    int id = 0;
    int flags = 0;
    std::array<int, 4> counts{}; // questions, answers, authority, additional
    // The low four bits are the response code, so any error, such as a missing name, gives no
    // targets.
    if (!reader.number16(id) || !reader.number16(flags) || (flags & 0x000f) != 0) {
        return {};
    }
    for (int& count : counts) {
        if (!reader.number16(count)) {
            return {};
        }
    }
    std::string name;
    for (int i = 0; i < counts[0]; ++i) {
        // Each question is a name, then type and class, two bytes each.
        if (!reader.name(name) || !reader.skip(4)) {
            return {};
        }
    }
    std::vector<SrvTarget> targets;
    // All three sections are walked so that atEnd can check the message is used up; only the first
    // counts[1] records, the answer section, give targets.
    const int records = counts[1] + counts[2] + counts[3];
    for (int i = 0; i < records; ++i) {
        int type = 0;
        int recordClass = 0;
        int length = 0;
        if (!reader.name(name) || !reader.number16(type) || !reader.number16(recordClass) ||
            !reader.skip(4) || !reader.number16(length)) {
            return {};
        }
        const std::size_t data = reader.position();
        // The data is skipped before the record is judged, so the reader reaches the next record
        // even when this one is passed over.
        if (!reader.skip(std::size_t(length))) {
            return {};
        }
        if (i >= counts[1] || type != typeSrv || recordClass != classInternet) {
            continue; // a CNAME on the way, for one
        }
        // Priority, weight and port take six bytes, and the target name at least one.
        if (length < 7) {
            return {};
        }
        // The target name may point back into earlier parts of the message, so a second reader
        // decodes it from the record's data.
        DnsReader fields(answer);
        SrvTarget target;
        std::string host;
        if (!fields.skip(data) || !fields.number16(target.priority) ||
            !fields.number16(target.weight) || !fields.number16(target.port) ||
            !fields.nameAt(data + 6, host) || host.empty()) {
            return {};
        }
        target.host = host;
        targets.push_back(target);
    }
    if (!reader.atEnd()) {
        return {};
    }
    // Priorities (10,5), (10,20) and (5,0) sort to (5,0), (10,20), (10,5); stable_sort keeps wire
    // order for equal pairs.
    std::stable_sort(targets.begin(), targets.end(), [](const SrvTarget& a, const SrvTarget& b) {
        return a.priority != b.priority ? a.priority < b.priority : a.weight > b.weight;
    });
    return targets;
}

std::optional<SrvTarget> submissionServer(const std::string& domain, const SrvResolver& resolver) {
    const std::optional<std::vector<unsigned char>> answer =
        resolver("_submission._tcp." + domain);
    if (!answer) {
        return std::nullopt;
    }
    const std::vector<SrvTarget> targets = parseSrvAnswer(*answer);
    if (targets.empty() || targets.front().port == 0) {
        return std::nullopt;
    }
    return targets.front();
}

} // namespace briefels
