// The readers of the drills' files: DRILLS.CFG and CALLTOP.DAT (what one
// accepts, its writer writes in a form it accepts again, with the same
// bytes), and a station list or word list a learner names (a list read
// holds only entries the judge took, and only with no fault said). The
// first byte chooses (its value modulo 3); the rest is the file.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "drills/callsigns.h"
#include "drills/drill_files.h"
#include "fuzz_machine.h"

namespace {

bool read_file(const std::string& file, bool (*read)(std::FILE*)) {
  std::FILE* in = std::fopen(file.c_str(), "rb");
  if (!in) return false;
  const bool ok = read(in);
  std::fclose(in);
  return ok;
}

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

bool call_entry(const std::string& entry) { return kesmo::plausible_call(entry); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kesmo;
  if (size == 0) return 0;
  fuzz::fresh_program();
  drill_files_to_start();
  const int kind = data[0] % 3;
  if (kind == 2) {
    const DrillList list = read_drill_list(fuzz::write_input("calls.txt", data + 1, size - 1), call_entry);
    if (!list.problem.empty() && !list.entries.empty()) std::abort();
    for (const std::string& call : list.entries)
      if (!plausible_call(call)) std::abort();
    return 0;
  }
  bool (*read)(std::FILE*) = kind == 1 ? read_call_top_list : read_drill_settings;
  void (*write)(std::FILE*) = kind == 1 ? write_call_top_list : write_drill_settings;
  if (!read_file(fuzz::write_input(kind == 1 ? "CALLTOP.DAT" : "DRILLS.CFG", data + 1, size - 1), read)) return 0;
  const std::string again = fuzz::path_of("AGAIN.DAT");
  const std::string first = write_file(again, write);
  drill_files_to_start();
  if (!read_file(again, read)) std::abort();  // a file that loads was saved as one that does not
  if (write_file(again, write) != first) std::abort();  // and what it holds changed on the way
  return 0;
}
