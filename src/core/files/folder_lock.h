#pragma once

#include "files/app_files.h"

#include <cstdint>
#include <memory>
#include <string>

class QLockFile;

namespace briefels {

// One program per folder: the lock file beside the program's files, held from
// the start to the end of a run. Two copies on one folder would each draw and
// mail, and one's store could take the other's temporary file away.
//
// A lock left behind by a copy that no longer runs (killed, a power cut, a
// USB stick pulled out of another computer) is taken over: on this computer
// by its process, anywhere by whether its file is still held open. A lock file
// that names nobody (cut short on the disk) counts as left behind once it is
// a few seconds old.
class FolderLock {
public:
    enum class State { ours, heldByOther, failed };

    explicit FolderLock(const AppFiles& files);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // Tries once, without waiting. Once the lock is ours, the temporary files
    // that an interrupted store left beside the settings are removed: only
    // then is no other copy's store under way.
    State take();

    // The process that holds the lock, where its file names one; else 0.
    std::int64_t holder() const { return holder_; }
    // After failed: why, in Dutch.
    const std::string& failure() const { return failure_; }

private:
    bool leftBehind();

    std::unique_ptr<QLockFile> lock_;
    std::string lockFile_;
    std::string settingsFile_;
    std::int64_t holder_ = 0;
    std::string failure_;
};

} // namespace briefels
