// The two drills as the learner meets them: a window over the practice text
// with the drill's settings and (for the callsign drill) the top list; Enter
// starts a run, which the window shows call by call or word by word. The
// drills send through the sender at speeds of their own; the learner's speed
// and spacing are put back when the window closes, whichever way it closes.
#pragma once

namespace kesmo {

// The replay key of the callsign drill, as the window names it.
inline constexpr const char* CALL_REPLAY_KEY_NAME = "F6";

void run_callsign_drill();
void run_word_drill();

}  // namespace kesmo
