/*
 * Sends failed lots again. The lots the user offered with a non-blank address become list
 * positions for a LotMailing; the rest are set aside unchanged. keep then merges those set aside
 * with what undeliveredLots reports for the run, sorts by position, adds delivered messages to
 * state.briefelsVerstuurd and writes the result back to mislukt. It runs exactly once, either
 * normally or before the rethrow.
 */
#include "mailing/lot_resend.h"

#include "app_state.h"
#include "files/log_file.h"
#include "files/settings.h"
#include "mailing/lot_mailing.h"
#include "oauth/stored_sign_in.h"
#include "text_helpers.h"

#include <algorithm>

namespace briefels {

void stuurMislukteBriefelsOpnieuw(AppState& state, std::vector<UndeliveredLot>& mislukt,
                                  const std::vector<std::string>& adressen, MailMessage& bericht,
                                  ProgressDisplay& progress) {
    readStoredPassword(state);
    LOGFILE log(state.files.logFile());

    std::vector<std::size_t> positions;
    std::vector<UndeliveredLot> stillUndelivered;
    bool changed = false;
    for (std::size_t i = 0; i < mislukt.size(); ++i) {
        // adressen.at throws when there are fewer addresses than lots, before anything is sent.
        std::string email = Trim(adressen.at(i));
        if (!mislukt[i].offered() || email.empty()) {
            stillUndelivered.push_back(mislukt[i]);
            continue;
        }
        DEELNEMER& deelnemer = state.deelnemerLijst.at(mislukt[i].position);
        // The list entry is changed in place, so the LotMailing built below reads the new address.
        if (email != deelnemer.email) {
            deelnemer.email = std::move(email);
            changed = true;
        }
        positions.push_back(mislukt[i].position);
    }

    LotMailing mailing(state, positions);
    std::vector<MessageResult> results;
    // What went out stays known, however the resend ends.
    const auto keep = [&] {
        for (UndeliveredLot& lot : undeliveredLots(mailing, results)) {
            stillUndelivered.push_back(std::move(lot));
        }
        std::sort(stillUndelivered.begin(), stillUndelivered.end(),
                  [](const UndeliveredLot& a, const UndeliveredLot& b) {
                      return a.position < b.position;
                  });
        // Only delivered results add to the count, so a resend that stops part way counts what
        // went out.
        state.briefelsVerstuurd += std::size_t(std::count_if(
            results.begin(), results.end(), [](const MessageResult& r) { return r.delivered(); }));
        mislukt = std::move(stillUndelivered);
    };
    try {
        sendMailing(mailing, bericht,
                    MailServer{state.settings, state.smtpLimits, storedOAuthLogIn(state)}, log,
                    progress, results);
    } catch (...) {
        keep();
        throw;
    }
    keep();
    // Stored after keep, so mislukt is already updated when storing fails.
    if (changed) {
        storeParticipants(state);
    }
}

} // namespace briefels
