/*
 * Builds the shared state; the default draw seed reads the calendar time in seconds.
 */
#include "app_state.h"

#include <ctime>
#include <utility>

namespace briefels {

AppState::AppState(AppFiles appFiles)
    : files(std::move(appFiles)),
      drawSeed([] { return static_cast<std::uint32_t>(std::time(nullptr)); }) {}

} // namespace briefels
