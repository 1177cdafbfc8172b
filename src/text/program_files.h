// The names of the program's own files: the help file, the data file named
// on the command line and where the configuration is saved to.
#pragma once

#include <string>

namespace kesmo {

// "KESMO.HLP".
const std::string& help_file_name();
// From the command line: upper-cased, .KPD added when there is no
// extension; KESMO.KPD without an argument.
const std::string& data_file_name();
void set_data_file_name(const std::string& name);
std::string make_data_file_name(const char* argument);
// Where the configuration is saved to (set while it is loaded).
const std::string& config_file_name();
void set_config_file_name(const std::string& name);

// The data file holds nothing yet: both succeed (1) without touching a file.
int load_data_file(const char* name);
int save_data_file(const char* name);

}  // namespace kesmo
