/*
 * Runs the ordinary settings loader with an observer whose callbacks do nothing, so no window is
 * needed.
 */
#include "quiet_settings_load.h"

#include "files/settings.h"

namespace briefels::test {

namespace {

class NoLoadEvents final : public SettingsLoadObserver {
    void debugLoggingLoaded(bool /*debugLogging*/) override {}
    void participantLoaded(const DEELNEMER& /*deelnemer*/) override {}
};

} // namespace

void loadSettingsQuietly(AppState& state) {
    NoLoadEvents events;
    loadSettings(state, events);
}

} // namespace briefels::test
