#pragma once

#include "participant.h"
#include "progress_display.h"

#include <string>

namespace briefels {

struct AppState;
struct MailMessage;

// What the participants' test mailing does to the editor.
class ParticipantsTestView : public ProgressDisplay {
public:
    // OK and Test.
    virtual void setTestButtonsEnabled(bool enabled) = 0;
    // Sets the status bar's text and repaints it.
    virtual void setStatusText(const std::string& text) = 0;
};

// Sends every participant of the list, saved or not, a test message through
// the stored server, and logs how each went. Refuses without a reply address,
// a server or enough participants; asks before it mails them all.
void sendParticipantTestMessages(AppState& state, const DeelnemerLijst& deelnemers,
                                 MailMessage& bericht, ParticipantsTestView& view);

} // namespace briefels
