// Help as the rest of the program asks for it: by topic name, with the
// fall-backs that keep a request from ending in nothing when the help file
// or a topic is missing.
#pragma once

#include <string>

#include "help/help_file.h"
#include "screen/keyboard.h"

namespace kesmo {

// The topic a help key names: "topopt" for an empty key, "cm" followed by
// a mode letter without the letter.
std::string help_topic_key(const char* key);

// The help of one item. An empty key means "topopt"; "cm" followed by a mode
// letter loses the letter (a descriptor field's help is shared by all
// modes). Falls back to "optionsys" and then to the general help. Answers
// Esc (27) when a topic was shown, else what the general help answers.
int show_topic_help(const char* key);

// "kphelp", else the help file's first topic; when neither can be shown help
// is unavailable for the rest of the run. While help is unavailable the
// missing-help message is shown instead, and its key is the answer; else 0.
int show_general_help();

// "For help, you'll need the file, KESMO.HLP" in a box; waits for any key
// and answers it.
KeyCode help_missing_report();
// The keys that ask for help on a table shown: ?, h, Alt+H and F1.
bool asks_table_help(KeyCode key);

}  // namespace kesmo
