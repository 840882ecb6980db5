#pragma once

#include "participant.h"
#include "progress_display.h"

#include <string>

namespace briefels {

// What the draw and the sending run do to the main window. Each change shows at
// once: they do not return to the event loop while they run, and their network
// calls wait in a loop that only paints.
class MainView : public ProgressDisplay {
public:
    virtual ~MainView() = default;

    // Report style, headers shown, no rows, exactly the columns "Naam" and "E-mail".
    virtual void resetList() = 0;
    // Appends a row with the participant's name and e-mail address and shows
    // it: a window repaints the list at once, though not more often than a
    // screen shows a new picture, and the event loop paints the last rows.
    virtual void addParticipantRow(const DEELNEMER& deelnemer) = 0;
    // Resets the list and adds a row per participant. A window repaints the
    // list once at the end; the rows are the same as added one by one.
    virtual void showParticipants(const DeelnemerLijst& lijst) {
        resetList();
        for (const DEELNEMER& deelnemer : lijst) {
            addParticipantRow(deelnemer);
        }
    }
    // Sets the status bar's text and repaints it.
    virtual void setStatusText(const std::string& text) = 0;
    virtual void setTrekEnabled(bool enabled) = 0;
    virtual void setStuurEnabled(bool enabled) = 0;
    // The modal reminder that there are no participants yet.
    virtual void showParticipantsReminder() = 0;
};

} // namespace briefels
