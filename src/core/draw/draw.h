#pragma once

namespace briefels {

struct AppState;
class MainView;

// Draws lots: every participant gets another participant, never one of his or
// her own name nor an excluded partner, shown nowhere on screen. The working
// list becomes a shuffled copy of the participant list and each participant
// draws the one at his or her position in it. Only a draw that succeeds
// enables sending and says that the lots are ready.
void trekBriefels(AppState& state, MainView& view);

} // namespace briefels
