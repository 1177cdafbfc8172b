// The practice-text loader: any file, loaded as the next stretch and from
// random places, with one of three sets of loadable characters (the first
// byte picks it).
#include "fuzz_machine.h"
#include "text/screen_text.h"
#include "text/text_sources.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kesmo;
  fuzz::fresh_program();
  static bool area = false;
  if (!area) {
    area = true;
    init_text_area(0);
    create_screen_text();
  }
  set_text_source_defaults();
  const char* const sets[] = {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", "12", "AEIOU0123456789.,?/ "};
  set_loadable_characters(sets[size ? data[0] % 3 : 0]);
  FileToLoad = fuzz::write_input("FUZZ.TXT", data, size);
  for (int i = 0; i < 3; ++i) load_text('n');
  for (int i = 0; i < 2; ++i) load_text('r');
  close_text_file();
  return 0;
}
