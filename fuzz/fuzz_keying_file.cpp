// The keying settings reader (keying.cfg). What it accepts, the writer
// writes in a form it accepts again, with the same letters.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz_machine.h"
#include "morse/paddles.h"
#include "settings/keying_file.h"
#include "signal/lines.h"

namespace {

kesmo::KeyingSettingsRead read_file(const std::string& file, bool& ok) {
  std::FILE* in = std::fopen(file.c_str(), "rb");
  if (!in) {
    ok = false;
    return {};
  }
  kesmo::KeyingSettingsRead read = kesmo::read_keying_settings(ok, in);
  std::fclose(in);
  return read;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kesmo;
  fuzz::fresh_program();
  paddles_to_start();
  lines_to_start();
  bool ok = true;
  const KeyingSettingsRead read = read_file(fuzz::write_input("keying.cfg", data, size), ok);
  if (!ok) return 0;
  apply_read_keying_settings(read);

  const std::string again_file = fuzz::path_of("again.cfg");
  std::FILE* out = std::fopen(again_file.c_str(), "wb");
  if (!out) return 0;
  write_keying_settings(out);
  std::fputc(0x1A, out);
  std::fclose(out);
  bool again = true;
  const KeyingSettingsRead reread = read_file(again_file, again);
  if (!again) std::abort();  // a file that loads was saved as one that does not
  // Every letter the first file set comes back.
  for (std::size_t i = 0; i < read.letters.size(); ++i)
    if (read.letters[i] != '\0' && reread.letters[i] != read.letters[i]) std::abort();
  return 0;
}
