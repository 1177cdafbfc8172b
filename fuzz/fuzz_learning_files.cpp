// The readers of LEARNING.CFG and COUNTS.DAT. What either accepts, its
// writer writes in a form it accepts again, and that saves to the same
// bytes. The first byte chooses the file; the rest is its contents.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz_machine.h"
#include "learn/accuracy.h"
#include "learn/koch.h"
#include "learn/learning_files.h"
#include "learn/sessions.h"
#include "learn/tone_frequency.h"
#include "signal/lines.h"

namespace {

void to_start() {
  using namespace kesmo;
  reset_accuracy_counts();
  set_accuracy_changed(false);
  sessions_to_start();
  koch_to_start();
  lines_to_start();
  tone_frequencies_to_start();
  learning_files_to_start();
}

bool read_file(const std::string& file, bool (*read)(std::FILE*)) {
  std::FILE* in = std::fopen(file.c_str(), "rb");
  if (!in) return false;
  const bool ok = read(in);
  std::fclose(in);
  return ok;
}

// What the writer puts out now, as a file; its bytes.
std::string write_file(const std::string& file, void (*write)(std::FILE*)) {
  std::FILE* out = std::fopen(file.c_str(), "w+b");
  if (!out) return {};
  write(out);
  std::fputc(0x1A, out);
  std::string bytes(static_cast<std::size_t>(std::ftell(out)), '\0');
  std::rewind(out);
  bytes.resize(std::fread(bytes.data(), 1, bytes.size(), out));
  std::fclose(out);
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kesmo;
  if (size == 0) return 0;
  fuzz::fresh_program();
  to_start();
  const bool counts = (data[0] & 1) != 0;
  bool (*read)(std::FILE*) = counts ? read_counts : read_learning_settings;
  void (*write)(std::FILE*) = counts ? write_counts : write_learning_settings;
  if (!read_file(fuzz::write_input(counts ? "COUNTS.DAT" : "LEARNING.CFG", data + 1, size - 1), read)) return 0;

  const std::string again = fuzz::path_of(counts ? "AGAIN.DAT" : "AGAIN.CFG");
  const std::string first = write_file(again, write);
  to_start();
  if (!read_file(again, read)) std::abort();  // a file that loads was saved as one that does not
  if (write_file(again, write) != first) std::abort();  // and what it holds changed on the way
  return 0;
}
