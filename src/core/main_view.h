#pragma once

#include "participant.h"
#include "progress_display.h"

#include <string>

namespace briefels {

// What the draw and the sending run do to the main window. Each change shows at
// once: the program does not return to the event loop while they run.
class MainView : public ProgressDisplay {
public:
    virtual ~MainView() = default;

    // Report style, headers shown, no rows, exactly the columns "Naam" and "E-mail".
    virtual void resetList() = 0;
    // Appends a row with the participant's name and e-mail address, then repaints the list.
    virtual void addParticipantRow(const DEELNEMER& deelnemer) = 0;
    // Sets the status bar's text and repaints it.
    virtual void setStatusText(const std::string& text) = 0;
    virtual void setTrekEnabled(bool enabled) = 0;
    virtual void setStuurEnabled(bool enabled) = 0;
    // The modal reminder that there are no participants yet.
    virtual void showParticipantsReminder() = 0;
};

} // namespace briefels
