#pragma once

#include <string>

namespace briefels {

// Typed access to the settings file, one load or store at a time. Each call goes
// to the file at once; a failure is shown to the user and then passed on.
class INIFILE {
public:
    explicit INIFILE(const std::string& fileName);
    INIFILE(const INIFILE&) = delete;
    INIFILE& operator=(const INIFILE&) = delete;

    bool ReadBool(const std::string& section, const std::string& key, bool defaultValue) const;
    int ReadInteger(const std::string& section, const std::string& key, int defaultValue) const;
    std::string ReadString(const std::string& section, const std::string& key,
                           const std::string& defaultValue) const;

    void WriteBool(const std::string& section, const std::string& key, bool value);
    void WriteInteger(const std::string& section, const std::string& key, int value);
    void WriteString(const std::string& section, const std::string& key, const std::string& value);

    void EraseSection(const std::string& section);

    const std::string& FileName() const { return fileName_; }

private:
    std::string fileName_;
};

} // namespace briefels
