// The configuration reader (KESMO.CFG). What it accepts, the writer writes
// in a form it accepts again.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz_machine.h"
#include "settings/config_file.h"
#include "settings/look_and_feel.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kesmo;
  fuzz::fresh_program();
  const std::string file = fuzz::write_input("KESMO.CFG", data, size);
  std::FILE* in = std::fopen(file.c_str(), "rb");
  if (!in) return 0;
  bool ok = true;
  const ConfigurationRecord record = read_configuration(ok, in);
  std::fclose(in);
  apply_look_and_feel(false);
  if (!ok) return 0;

  const std::string again_file = fuzz::path_of("AGAIN.CFG");
  std::FILE* out = std::fopen(again_file.c_str(), "wb");
  if (!out) return 0;
  write_configuration(out, record);
  std::fputc(0x1A, out);
  std::fclose(out);
  in = std::fopen(again_file.c_str(), "rb");
  if (!in) return 0;
  bool again = true;
  read_configuration(again, in);
  std::fclose(in);
  apply_look_and_feel(false);
  if (!again) std::abort();  // a file that loads was saved as one that does not
  return 0;
}
