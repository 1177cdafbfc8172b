// The help-file reader: opening, indexing the whole file, and reading each
// topic's directives, as the viewer does before it draws.
#include "fuzz_machine.h"
#include "help/help_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kesmo;
  fuzz::fresh_program();
  if (!help_open(fuzz::write_input("FUZZ.HLP", data, size).c_str())) return 0;
  help_index_until(HELP_WHOLE_FILE);
  for (int entry = 0; entry < help_topic_count(); ++entry) {
    HelpDirectives directives;
    help_read_directives(entry, directives);
  }
  // By key as the viewer pages (two topics may share one: each key once).
  std::uint16_t key = help_first();
  for (int step = 0; key != 0 && step <= help_topic_count(); ++step) {
    help_title(key);
    key = help_next(key);
  }
  help_close();
  return 0;
}
