#pragma once

#include <string>
#include <string_view>

namespace briefels {

// Owns an open file descriptor and closes it when it goes.
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor();
    FileDescriptor(FileDescriptor&& other) noexcept;
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }

    // Closes now, for callers that must know whether the close failed.
    bool close();

private:
    int fd_ = -1;
};

// Opens an existing regular file for reading. A FIFO or a device is refused
// without waiting for a writer or touching the device; errno tells why.
FileDescriptor openRegularFileForReading(const std::string& fileName);

// The whole rest of the file, or false on a read error.
bool readToEnd(int fd, std::string& content);

enum class SizedRead { Read, NotOpened, TooLarge, ReadError };

// The content of an existing regular file of at most maxSize bytes. Anything
// else is refused at once, without waiting or reading on: a FIFO, a device or a
// folder is not opened (NotOpened, errno tells why), and a file whose opened
// size or content goes past maxSize is TooLarge, whatever its size claimed.
SizedRead readRegularFile(const std::string& fileName, std::size_t maxSize, std::string& content);

// The same for a regular file already open; NotOpened when it is no regular file.
SizedRead readOpenFile(int fd, std::size_t maxSize, std::string& content);

// All bytes or false, retrying short writes and interruptions.
bool writeAll(int fd, std::string_view bytes);

} // namespace briefels
