#include "shell/startup.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "band/band_file.h"
#include "base/settings_changed.h"
#include "help/help_file.h"
#include "learn/learning.h"
#include "learn/learning_files.h"
#include "drills/drill_files.h"
#include "menus/menu_system.h"
#include "menus/popups.h"
#include "morse/decoder.h"
#include "morse/sender.h"
#include "platform/platform.h"
#include "print/print_output.h"
#include "print/printer_config.h"
#include "screen/keyboard.h"
#include "screen/strings.h"
#include "screen/video.h"
#include "settings/colour_editor.h"
#include "settings/colours.h"
#include "settings/config_file.h"
#include "settings/keying_file.h"
#include "settings/microphone_file.h"
#include "settings/modes.h"
#include "shell/command_table.h"
#include "shell/help.h"
#include "shell/learning_commands.h"
#include "shell/main_loop.h"
#include "shell/status_line.h"
#include "text/section_files.h"
#include "text/text_sources.h"
#include "ui/boxes.h"

namespace kesmo {
namespace {

std::string start_text_file;

void select_practice_colour() { select_text_colour(!current_mode_view().text_visible); }

// What loading practice text needs of the shell and the menus.
void connect_text_sources() {
  TextSourceHooks hooks;
  hooks.hide_menus = [] { update_menu_display(-1); };
  hooks.show_message = show_message;
  hooks.restore_legend = restore_legend;
  hooks.redraw_top_row = draw_top_row;
  hooks.select_practice_colour = select_practice_colour;
  hooks.pick_code_group_character = code_group_character;
  set_text_source_hooks(hooks);
}

// False when nobody can answer a message any more (the display is gone).
bool attended = true;

// A save that failed says which file and why: on the screen (unless it
// did so itself), and on the terminal once the screen is put back. False.
bool report_failed_save(bool on_screen) {
  const FileFailure& failure = last_save_failure();
  if (on_screen && attended) press_esc_popup_text(failure_text("Could not save", failure, POPUP_TEXT_LIMIT));
  platform::process().exit_message("kesmo: " + failure_text("Could not save", failure, SIZE_MAX) + "\n");
  return false;
}

// Alt+X and Ctrl+C, wherever a key was read: colours being edited are not
// kept, as ESC would leave them.
void leave_by_key(KeyCode key) {
  abandon_colour_editing();
  if (key == KEY_ALT_X) quit_saving();
  quit_forgetting();
}

[[noreturn]] void leave(int code) {
  // The counts are the learner's record, not settings: kept on both exits.
  end_training_session(false);
  save_learning_counts();
  save_learning_history();
  close_text_file();
  decoder_reset();
  sender_stop();
  video_shutdown(true);
  platform::process().exit(code);
  std::abort();  // exit does not return; a back end that did would end here
}

}  // namespace

bool take_start_text_file(const std::string& name, const char* program) {
  const std::string refusal = practice_text_refusal(name);
  if (!refusal.empty()) {
    std::fprintf(stderr, "%s: --text: %s\n", program, refusal.c_str());
    return false;
  }
  start_text_file = name;
  return true;
}

// Each save is tried even when one before it failed. A failed save says
// which file and why: on the screen before it goes, and on the terminal
// once the screen is put back.
void quit_saving() {
  set_leave_action(nullptr);
  // Asked to leave by a signal: every file is still tried, and each failure
  // is told on stderr, with no message waiting on the screen.
  if (platform::leaving_unattended()) attended = false;
  print_end();
  bool saved = save_data_file(data_file_name().c_str()) == 1;
  // Before KESMO.CFG's save, which clears the settings-changed mark.
  if (!save_keying_settings()) saved = report_failed_save(true);
  if (!band::save_band_settings()) saved = report_failed_save(true);
  if (!save_microphone_settings()) saved = report_failed_save(true);
  if (!save_configuration(config_file_name().c_str())) saved = report_failed_save(true);
  // The printer configuration says so on the screen itself.
  if (!printer_config_save(nullptr)) saved = report_failed_save(false);
  if (!save_learning_settings()) saved = report_failed_save(true);
  end_training_session(false);
  if (!save_learning_counts()) saved = report_failed_save(true);
  if (!save_learning_history()) saved = report_failed_save(true);
  leave(saved ? 0 : 1);
}

// The saving exit when the display has gone: nothing waits for a key.
[[noreturn]] void quit_saving_unattended() {
  attended = false;
  quit_saving();
}

void quit_forgetting() {
  set_leave_action(nullptr);
  print_end();
  leave(0);
}

int kesmo_main(int argc, char** argv) {
  if (platform::memory().free_bytes() < MINIMUM_FREE_MEMORY) {
    platform::process().console_write("           Not enough memory!\r\n");
    platform::process().exit(EXIT_NOT_ENOUGH_MEMORY);
  }
  // A window whose display goes away leaves as Alt+X does.
  platform::set_saving_exit(quit_saving_unattended);
  keyboard_init();
  video_init(false);
  set_box_flags(BOX_DEFAULT_FLAGS);
  set_intensity_setting('h');
  start_colours(mono_like_display() ? SET_MONOCHROME : SET_COLOR, KEY_ALT_F10);
  install_colour_editor();
  install_commands();
  menu_init(menu_bar());
  show_title_screen();

  set_help_available(help_open(help_file_name().c_str()));
  connect_text_sources();
  set_default_settings();

  if (mono_like_display()) set_boxes_shadowed('n');
  mark_legend_changed();
  register_text_colours();
  apply_colour_map();
  clear_settings_changed();

  set_data_file_name(make_data_file_name(argc > 1 ? argv[1] : nullptr));
  load_configuration();  // sets the name it is saved to, calls load_data_file
  printer_config_load(nullptr, true);
  load_keying_settings();
  band::load_band_settings();
  load_microphone_settings();
  load_learning_files();
  load_drill_files();
  // Over the file the settings name, as F5 would choose it.
  if (!start_text_file.empty()) use_text_file(start_text_file);
  refresh_screen();
  set_leave_action(leave_by_key);
  run_main_loop();
}

}  // namespace kesmo
