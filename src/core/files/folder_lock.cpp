#include "files/folder_lock.h"

#include "files/atomic_file.h"

#include <cstdlib>

#include <QDateTime>
#include <QFileInfo>
#include <QLockFile>
#include <QString>

namespace briefels {

namespace {

// A starting copy writes who it is right after it has created the file.
constexpr qint64 unnamedLockAgeMs = 10'000;

} // namespace

FolderLock::FolderLock(const AppFiles& files)
    : lock_(std::make_unique<QLockFile>(QString::fromStdString(files.lockFile()))),
      lockFile_(files.lockFile()), settingsFile_(files.settingsFile()) {
    // Held for the whole run, so its age says nothing about whether it was left behind.
    lock_->setStaleLockTime(0);
}

FolderLock::~FolderLock() = default;

FolderLock::State FolderLock::take() {
    holder_ = 0;
    // Qt takes over the lock of a process of this computer that has ended.
    if (!lock_->tryLock(0) && lock_->error() == QLockFile::LockFailedError && leftBehind() &&
        lock_->removeStaleLockFile()) {
        lock_->tryLock(0);
    }
    if (lock_->isLocked()) {
        holder_ = 0;
        removeLeftoverTemporaryFiles(settingsFile_);
        return State::ours;
    }
    if (lock_->error() == QLockFile::LockFailedError) {
        return State::heldByOther;
    }
    failure_ = "Kan " + lockFile_ + " niet aanmaken";
    return State::failed;
}

// Whether removing the lock's file is worth a try. A running copy keeps it
// open and locked, so that the removal fails (on Linux its flock, on Windows
// its sharing mode), whichever computer it runs on.
bool FolderLock::leftBehind() {
    qint64 pid = 0;
    if (lock_->getLockInfo(&pid, nullptr, nullptr)) {
        holder_ = pid;
        return true;
    }
    const QDateTime written = QFileInfo(QString::fromStdString(lockFile_)).lastModified();
    return written.isValid() &&
           std::abs(written.msecsTo(QDateTime::currentDateTime())) > unnamedLockAgeMs;
}

} // namespace briefels
