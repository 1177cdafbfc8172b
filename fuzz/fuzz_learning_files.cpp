// The readers of LEARNING.CFG, COUNTS.DAT and HISTORY.DAT. What one
// accepts, its writer writes in a form it accepts again, and that saves to
// the same bytes. The first byte chooses the file (its value modulo 3:
// LEARNING.CFG, COUNTS.DAT, HISTORY.DAT); the rest is its contents.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz_machine.h"
#include "learn/accuracy.h"
#include "learn/history.h"
#include "learn/koch.h"
#include "learn/learning_files.h"
#include "learn/response_times.h"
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
  clear_history();
  reset_response_times();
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
  const int kind = data[0] % 3;
  bool (*read)(std::FILE*) = kind == 1 ? read_counts : kind == 2 ? read_history : read_learning_settings;
  void (*write)(std::FILE*) = kind == 1 ? write_counts : kind == 2 ? write_history : write_learning_settings;
  const char* name = kind == 1 ? "COUNTS.DAT" : kind == 2 ? "HISTORY.DAT" : "LEARNING.CFG";
  if (!read_file(fuzz::write_input(name, data + 1, size - 1), read)) return 0;

  const std::string again = fuzz::path_of(kind == 0 ? "AGAIN.CFG" : "AGAIN.DAT");
  const std::string first = write_file(again, write);
  to_start();
  if (!read_file(again, read)) std::abort();  // a file that loads was saved as one that does not
  if (write_file(again, write) != first) std::abort();  // and what it holds changed on the way
  return 0;
}
