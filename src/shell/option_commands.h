// Where every menu choice ends: the OptionCommand (the hot letters along the
// chosen path, "chfn" for Configure, How KP sends, Flashing, No) is split
// into a keyword and its argument letter and performed as its row of the
// command table (command_table.h) says. The executor also records each
// command so that F2 can repeat it, and answers which item of an opening
// menu is the current choice.
#pragma once

#include <string_view>

namespace kesmo {

// Performs the command; answers how many menu levels to close, a
// MenuClose as a number (0 stay, 1 the menu the choice was made in, 10 all
// of them; below 0 only what another part answered).
int execute_option_command(const char* command);

// For the path of an opening choice list: the letter of its current choice,
// or 0 when it has none.
int query_option_command(const char* path);

// An activity chosen in the menus that runs once they have closed (copy
// from the Air, the drills); nothing when none was chosen.
void run_chosen_activity();

// The keyword of the table that the command begins with (first match in
// table order), and the letter after it folded to lower case (0 at the end
// of the command). An empty keyword when none matches.
struct OptionKeyword {
  std::string_view keyword;
  int argument = 0;
};
OptionKeyword find_option_keyword(std::string_view command);

// The note dialog of Short (index 1, the dit note) or Long (index 0, the
// dah note).
void note_dialog(int index);

// Shows table 0, 1 or 2 until a key other than a help key, which shows
// the topic.
void table_display(int index, const char* topic);

// F5 and Alt+E: the file to load text from, chosen with the file selector
// (true when one was: the screen then holds its first text), and the
// loadable characters, edited in a dialog.
bool choose_file_to_load();
void edit_loadable_characters();

}  // namespace kesmo
