#pragma once

#include <filesystem>
#include <string>

namespace briefels::test {

// A fresh folder under the system's temporary folder, removed with its content.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

// Whole-file helpers: bytes in, bytes out, nothing translated.
std::string readFile(const std::string& fileName);
void writeFile(const std::string& fileName, const std::string& bytes);

} // namespace briefels::test
