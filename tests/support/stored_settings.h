#pragma once

#include "app_state.h"
#include "temp_dir.h"

#include <memory>
#include <string>

namespace briefels::test {

// The program's settings on files of a temporary folder, stored as the SMTP
// dialog's OK stores them, and the program started again on those files.
class StoredSettings {
public:
    std::string iniFile() const { return state.files.settingsFile(); }
    std::string iniText() const { return readFile(iniFile()); }

    // OK with log-in as "sint" with this password.
    void storeWithPassword(const std::string& password);
    // The settings file holds it scrambled, as without a keyring.
    bool passwordInFile(const std::string& password) const;
    // storeWithPassword with a keyring that gives no answer: the wait ends at
    // its limit, the password goes into the file and the note says why.
    void expectStoreEndsAtTheLimit(const std::string& password);
    std::unique_ptr<AppState> loadedAgain() const;

    TempDir dir;
    AppState state{AppFiles(dir.file("briefels"))};
};

} // namespace briefels::test
