#pragma once

#include <string>

namespace briefels {

// Where a mailing shows how far it is ("12 van 30") and a run what it did.
class ProgressDisplay {
public:
    virtual ~ProgressDisplay() = default;

    // The short text on the right of the window's status bar (a mailing's
    // progress, what a run just did); it stays until replaced. Empty hides it.
    virtual void setProgressText(const std::string& text) = 0;
    // Whether the user asked a mailing to stop; it stops between two sessions.
    virtual bool stopRequested() const { return false; }
};

} // namespace briefels
