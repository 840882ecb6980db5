// The address-file import, through to the stored participants. Input: the
// bytes of a CSV or vCard file. Checks: every participant taken has a name and
// an address that can be stored and sent as they stand (no control or
// direction characters in the name, no control character, blank outside
// quotes or angle bracket in the address, both within what the settings file
// reads back) and is there once; the reasons kept are the first of all
// counted; and the participants stored read back exactly.
#include "app_state.h"
#include "files/ini_file.h"
#include "files/settings.h"
#include "fuzz_check.h"
#include "import/participant_import.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <string_view>
#include <unistd.h>
#include <utility>

namespace {

using namespace briefels;

class NoLoadEvents final : public SettingsLoadObserver {
    void debugLoggingLoaded(bool) override {}
    void participantLoaded(const DEELNEMER&) override {}
};

// One folder for the whole run, removed at its end.
class Folder {
public:
    Folder() {
        char name[] = "/tmp/briefels-fuzz-XXXXXX";
        FUZZ_CHECK(::mkdtemp(name) != nullptr);
        path_ = name;
    }
    ~Folder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

const std::string& folder() {
    static const Folder made;
    return made.path();
}

bool holdsDirectionControl(std::string_view text) {
    for (const std::string_view mark : {"\u202A", "\u202B", "\u202C", "\u202D", "\u202E", "\u2066",
                                        "\u2067", "\u2068", "\u2069"}) {
        if (text.find(mark) != std::string_view::npos) {
            return true;
        }
    }
    return false;
}

bool holdsControl(std::string_view text) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) < 32 || c == 127) {
            return true;
        }
    }
    return false;
}

// Blanks, quotes and angle brackets only inside the quotes of a quoted local part.
void checkAddress(std::string_view email) {
    FUZZ_CHECK(!email.empty() && email.size() <= maxStoredValueLength);
    FUZZ_CHECK(!holdsControl(email));
    const std::size_t at = email.rfind('@');
    FUZZ_CHECK(at != std::string_view::npos && at > 0 && at + 1 < email.size());
    const std::string_view local = email.substr(0, at);
    const bool quoted = local.front() == '"';
    FUZZ_CHECK(!quoted || (local.size() >= 2 && local.back() == '"'));
    const std::string_view outside = quoted ? email.substr(at + 1) : email;
    FUZZ_CHECK(outside.find_first_of(" \t<>\"") == std::string_view::npos);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string file = folder() + "/adressen.csv";
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), std::streamsize(size));

    ParticipantImport result;
    try {
        result = importParticipants(file, {});
    } catch (const ImportError&) {
        return 0; // a file with stray zero bytes is no address list
    }
    FUZZ_CHECK(result.overgeslagen.size() <= shownReasons);
    FUZZ_CHECK(result.overgeslagenAantal >= result.overgeslagen.size());
    FUZZ_CHECK(result.overgeslagenAantal == result.overgeslagen.size() ||
               result.overgeslagen.size() == shownReasons);

    AppState state{AppFiles(folder() + "/briefels")};
    std::set<std::pair<std::string, std::string>> seen;
    for (const ImportedParticipant deelnemer : result.deelnemers) {
        FUZZ_CHECK(!deelnemer.naam.empty() && deelnemer.naam.size() <= maxStoredValueLength);
        FUZZ_CHECK(!holdsControl(deelnemer.naam) && !holdsDirectionControl(deelnemer.naam));
        FUZZ_CHECK(deelnemer.naam.front() != ' ' && deelnemer.naam.back() != ' ');
        checkAddress(deelnemer.email);
        FUZZ_CHECK(seen.emplace(deelnemer.naam, deelnemer.email).second);
        state.deelnemerLijst.emplace_back(std::string(deelnemer.naam), std::string(deelnemer.email));
    }

    storeParticipants(state);
    AppState reloaded{AppFiles(folder() + "/briefels")};
    NoLoadEvents events;
    loadSettings(reloaded, events);
    FUZZ_CHECK(reloaded.deelnemerLijst.size() == state.deelnemerLijst.size());
    for (std::size_t i = 0; i < state.deelnemerLijst.size(); ++i) {
        FUZZ_CHECK(reloaded.deelnemerLijst[i].naam == state.deelnemerLijst[i].naam);
        FUZZ_CHECK(reloaded.deelnemerLijst[i].email == state.deelnemerLijst[i].email);
    }
    return 0;
}
