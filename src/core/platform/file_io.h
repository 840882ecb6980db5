#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace briefels {

// The system's file calls behind one set of names: POSIX descriptors on Linux,
// the C runtime's descriptors (binary mode, not inherited) over wide-character
// paths on Windows. Paths are UTF-8. A call that fails leaves errno saying why.

// Opens an existing regular file for reading. A FIFO, a device (on Windows also
// a reserved name such as CON or NUL) or a folder is refused without waiting for
// a writer or reading from the device.
int openRegularFileDescriptor(const std::string& path);

// Opens a file for appending, created readable by its owner only. A FIFO without
// a reader is refused rather than waited on; on Windows anything but a file on
// disk is refused.
int openAppendDescriptor(const std::string& path);

// Creates a new file pathPrefix + six letters and digits, readable by its owner
// only, and puts its name in createdPath.
int createUniqueFile(const std::string& pathPrefix, std::string& createdPath);

// At most size bytes, retried when interrupted: the count, 0 at the end, -1 on an error.
long long readSome(int fd, char* buffer, std::size_t size);
// At most size bytes, retried when interrupted: the count or -1 on an error.
long long writeSome(int fd, const char* bytes, std::size_t size);

bool closeDescriptor(int fd);

// Waits until what was written is on the disk.
bool flushToDisk(int fd);

// The size of an open regular file; false for anything else.
bool regularFileSize(int fd, std::uintmax_t& size);

bool truncateFile(int fd, std::uintmax_t size);

// Whether bytes more can be appended to an open file: what is left of the
// file's last block and the disk's free blocks hold that much together.
// Always true for anything but a file on disk.
bool hasRoomToAppend(int fd, std::uintmax_t bytes);

// Puts the file `from` in the place of `to` in one step, replacing it, and waits
// until the change is on the disk.
bool replaceFile(const std::string& from, const std::string& to);

bool removeFile(const std::string& path);

// Whether the owner of an existing file took his own right to write it away
// (on Windows: the file is marked read-only). False when there is no such file.
bool isWriteProtected(const std::string& path);

// Gives an open file the access mode of an existing one, as a replacement of
// it keeps it; nothing when there is no such file. Nothing on Windows, where
// a new file takes the access rules of its folder.
void takeModeOf(const std::string& existing, int fd);

// Takes the rights of the group and of others off an open file, or a folder by
// its path, of the user's own; one of somebody else is left alone. Nothing on
// Windows: there a file or folder takes the access rules of the folder it is in.
void restrictToOwner(int fd);
void restrictFolderToOwner(const std::string& path);

// A new folder that only its owner can enter on Linux; on Windows it takes the
// access rules of the folder it is in (the profile's: the user's own).
bool createPrivateFolder(const std::string& path);

} // namespace briefels
