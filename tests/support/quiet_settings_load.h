#pragma once

#include "app_state.h"

namespace briefels::test {

// Reads the settings file into the state as the start-up does, without a
// window to tell of each participant loaded.
void loadSettingsQuietly(AppState& state);

} // namespace briefels::test
