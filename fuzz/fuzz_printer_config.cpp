// The printer-configuration reader (.pcf files). What it accepts is saved
// as a file it accepts again.
#include <cstdlib>
#include <string>

#include "fuzz_machine.h"
#include "print/printer_config.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kesmo;
  fuzz::fresh_program();
  reset_printer_config();
  if (!printer_config_load(fuzz::write_input("FUZZ.PCF", data, size).c_str(), false)) return 0;
  const std::string again = fuzz::path_of("AGAIN.PCF");
  if (!printer_config_save(again.c_str())) return 0;  // the disk, not the file
  reset_printer_config();
  if (!printer_config_load(again.c_str(), false)) std::abort();  // saved as a file that does not load
  return 0;
}
