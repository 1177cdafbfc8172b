// The microphone or line in as Kesmo hears it inside the program: which
// source, at what pitch, whether Kesmo sounds its own sidetone for it, and
// the one listener that turns its sound into timed key edges for the
// keying line and the air copy.
#pragma once

#include <string>

#include "hearing/tone_listener.h"
#include "platform/platform.h"

namespace kesmo {

// --- settings (kept in the microphone settings file) ---

// The server's source name; empty: its default source.
const std::string& microphone_source();
void set_microphone_source(const std::string& name);
// The pitch listened for in Hz (HEARING_LOWEST_PITCH..HIGHEST), 0: found.
int microphone_pitch();
// False (nothing changed) for a pitch outside the range that is not 0.
bool set_microphone_pitch(int hz);
// 'y' / 'n' ('n' by default): Kesmo sounds its sidetone for marks heard.
int microphone_sidetone_setting(int value);
// Whether a microphone setting changed since they were loaded or saved.
bool microphone_settings_changed();
void clear_microphone_settings_changed();

// --- the stream ---

// Starts hearing the chosen source afresh; false with `why`.
bool microphone_open(std::string& why);
bool microphone_is_open();
void microphone_close();
// Hears what came since the last call, queueing its edges. False with
// `why` when the stream ended on its own (it is closed then).
bool microphone_hear(std::string& why);
// The oldest edge heard and not yet taken; false when none waits.
bool take_microphone_edge(bool& down, FineTime& at);
void drop_microphone_edges();
// Every edge before this time has been given.
FineTime microphone_heard_to();
HearingState microphone_state();

// Back to the state at program start (for tests).
void microphone_to_start();

}  // namespace kesmo
