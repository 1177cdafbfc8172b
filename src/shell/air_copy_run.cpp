/*
 * Copies Morse from the sound input onto the screen until Esc, Break or a failure of the input
 * ends it. Each pass of the loop hands the new samples with their start time to the copy, types
 * the characters it gives back at the cursor, and turns its listener's state into the status row.
 * Input is opened before the copy is made, since the copy needs its rate.
 */
#include "shell/air_copy_run.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "base/idle.h"
#include "hearing/air_copy.h"
#include "hearing/microphone.h"
#include "menus/popups.h"
#include "morse/code_table.h"
#include "platform/key_codes.h"
#include "platform/platform.h"
#include "screen/keyboard.h"
#include "screen/video.h"
#include "text/screen_text.h"
#include "ui/status_row.h"

namespace kesmo {

std::string hearing_status_text(const HearingState& state, const std::string& ending) {
  char text[96];
  if (!state.tone_found) {
    std::snprintf(text, sizeof text, " Listening for a tone%s   %s", state.clipping ? " (the input clips)" : "",
                  ending.c_str());
  } else {
    // The tuning mark: a diamond when the tone is found, lit while it is keyed down.
    std::snprintf(text, sizeof text, " %c %4.0f Hz  S/N %3.0f dB  %2.0f wpm%s   %s", state.key_down ? '\x04' : '\x07',
                  state.pitch_hz, state.signal_db, state.wpm, state.clipping ? "  clips" : "", ending.c_str());
  }
  return text;
}

void run_air_copy() {
  // The keying line may be the microphone too: this copy takes its stream,
  // and the keying opens it again on the next pass.
  platform::SoundIn& in = platform::sound_in();
  std::string why;
  if (!in.open(microphone_source(), why)) {
    press_esc_popup_text(("Cannot listen: " + why).substr(0, POPUP_TEXT_LIMIT));
    return;
  }
  AirCopy copy(in.rate());
  if (microphone_pitch() != 0) copy.set_pitch(microphone_pitch());
  std::vector<float> samples;
  std::string shown;
  const auto show_status = [&] {
    const std::string text = hearing_status_text(copy.listener().state(), "ESC ends");
    // The row is written only when its text has changed, not on each pass.
    if (text == shown) return;
    shown = text;
    // The text goes in as an argument, so a percent sign in it is not read as a format.
    show_message("%s", text.c_str());
  };
  const auto write_heard = [&] {
    for (const HeardCharacter& c : copy.take()) {
      if (c.c == '*') continue;  // unreadable: nothing written
      for (const char w : written_form(static_cast<std::uint8_t>(c.c))) type_char(static_cast<std::uint8_t>(w));
    }
  };
  show_status();
  bool failed = false;
  for (;;) {
    refresh_screen();
    idle();
    if (const KeyCode key = peek_key(); key != 0) {
      read_key();
      if (key == KEY_ESC || key == KEY_BREAK) break;
    }
    samples.clear();
    FineTime first = 0;
    if (in.read(samples, first) > 0) copy.hear(samples, first);
    write_heard();
    show_status();
    if (in.failed(why)) {
      failed = true;
      break;
    }
  }
  // The copy is finished before the last write, so characters completed by the end of the sound
  // are still typed.
  copy.finish(copy.listener().heard_to());
  write_heard();
  in.close();
  restore_legend();
  refresh_screen();
  if (failed) press_esc_popup_text(("Listening stopped: " + why).substr(0, POPUP_TEXT_LIMIT));
}

}  // namespace kesmo
