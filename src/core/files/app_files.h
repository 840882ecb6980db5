#pragma once

#include <string>

namespace briefels {

// Where the program keeps its three files, each named after the executable.
//
// A portable copy (a build folder, a copy on a USB stick) keeps them beside the
// executable. An installed copy (installedExampleTemplate in
// platform/program_location.h tells one on each system) keeps them in the
// user's own data folder and starts from the example template.
class AppFiles {
public:
    // A portable copy.
    explicit AppFiles(std::string executablePath);

    // Applies the rule above; userDataFolder is used only by an installed copy.
    static AppFiles forExecutable(const std::string& executablePath,
                                  const std::string& userDataFolder);

    bool installed() const { return !exampleTemplate_.empty(); }
    const std::string& folder() const { return folder_; }
    const std::string& exampleTemplate() const { return exampleTemplate_; } // empty if portable

    std::string settingsFile() const; // ".ini": settings and participants
    std::string templateFile() const; // ".txt": the lot message, written by the organiser
    std::string logFile() const;      // ".log": one line per message sent or pair drawn
    std::string lockFile() const;     // ".lock": held by the one copy that has the folder open

    // An installed copy creates its folder owner-only (the settings hold the
    // password), or makes an existing one of the user's own so, and starts
    // from the example template. A portable copy finds everything in place.
    void prepareFolder() const;

    // The template from the example, or an empty one without it, unless one exists.
    void createTemplateIfMissing() const;

private:
    AppFiles(std::string folder, std::string executableName, std::string exampleTemplate);

    std::string folder_;
    std::string namedFile_; // the executable's name in the folder; the files change its extension
    std::string exampleTemplate_;
};

} // namespace briefels
