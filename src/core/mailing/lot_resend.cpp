#include "mailing/lot_resend.h"

#include "app_state.h"
#include "files/log_file.h"
#include "files/settings.h"
#include "mailing/lot_mailing.h"
#include "text_helpers.h"

#include <algorithm>

namespace briefels {

void stuurMislukteBriefelsOpnieuw(AppState& state, SmtpClient& client,
                                  std::vector<std::size_t>& mislukt,
                                  const std::vector<std::string>& adressen, MailMessage& bericht,
                                  ProgressDisplay& progress) {
    LOGFILE log(state.files.logFile());

    std::vector<std::size_t> positions;
    std::vector<std::size_t> stillFailed;
    bool changed = false;
    for (std::size_t i = 0; i < mislukt.size(); ++i) {
        std::string email = Trim(adressen.at(i));
        if (email.empty()) {
            stillFailed.push_back(mislukt[i]);
            continue;
        }
        DEELNEMER& deelnemer = state.deelnemerLijst.at(mislukt[i]);
        if (email != deelnemer.email) {
            deelnemer.email = std::move(email);
            changed = true;
        }
        positions.push_back(mislukt[i]);
    }

    LotMailing mailing(state, positions);
    for (const std::size_t i : sendMailing(mailing, bericht, client, log, progress)) {
        stillFailed.push_back(mailing.position(i));
    }
    std::sort(stillFailed.begin(), stillFailed.end());
    mislukt = std::move(stillFailed);
    if (changed) {
        storeParticipants(state);
    }
}

} // namespace briefels
