#include "shell/help.h"

#include <cstring>
#include <string>

#include "help/help_file.h"
#include "help/help_viewer.h"
#include "settings/modes.h"
#include "shell/startup.h"
#include "ui/attributed_text.h"

namespace kesmo {
namespace {

constexpr std::uint8_t MISSING_HELP_ITEM = 15;
// What fits a line of the report's box with a margin of two.
constexpr std::size_t HELP_REPORT_TEXT_LIMIT = 57;

bool show_named(const std::string& topic) { return help_show_named(topic.c_str()); }

bool show_first_topic() {
  const std::uint16_t first = help_first();
  return first != 0 && help_show(first);
}

}  // namespace

std::string help_topic_key(const char* key) {
  if (key == nullptr || *key == 0) return "topopt";
  std::string topic = key;
  // The help for a descriptor field is shared by all modes.
  if (topic.size() >= 3 && topic[0] == 'c' && topic[1] == 'm' && mode_index(topic[2]) >= 0) topic.erase(2, 1);
  return topic;
}

int show_topic_help(const char* key) {
  const std::string topic = help_topic_key(key);
  if (help_available() && (show_named(topic) || show_named("optionsys"))) return KEY_ESC;
  return show_general_help();
}

int show_general_help() {
  if (help_available() && !show_named("kphelp") && !show_first_topic()) set_help_available(false);
  if (!help_available()) return help_missing_report();
  return 0;
}

KeyCode help_missing_report() {
  // A help file that is there but cannot be read is not called missing.
  const FileFailure& failure = help_open_failure();
  const std::string line = is_unreadable(failure)
                               ? "  " + failure_text("Cannot read", failure, HELP_REPORT_TEXT_LIMIT) + "  "
                               : "   For help, you'll need the file, " + help_file_name() + "   ";
  const char* lines[] = {"", line.c_str(), "", nullptr};
  return message_box(8, 12, 70, 16, lines, " Press any key to continue. ", MISSING_HELP_ITEM, MISSING_HELP_ITEM);
}

}  // namespace kesmo
