/*
 * Keeps the names of the help, data and configuration files as shared strings with defaults, and
 * builds a data file name from a command-line argument. The load and save functions are
 * placeholders that report success.
 */
#include "text/program_files.h"

#include <filesystem>
#include <system_error>

#include "screen/strings.h"

namespace kesmo {
namespace {

constexpr const char* PROGRAM_NAME = "KESMO";
constexpr const char* DATA_FILE_EXTENSION = "KPD";
constexpr const char* DEFAULT_CONFIG_FILE = "KESMO.CFG";

std::string help_file = std::string(PROGRAM_NAME) + ".HLP";
std::string data_file = std::string(PROGRAM_NAME) + "." + DATA_FILE_EXTENSION;
std::string config_file = DEFAULT_CONFIG_FILE;

// With the error_code form a failed lookup counts as "not there" instead of throwing.
bool exists(const std::string& name) {
  std::error_code error;
  return std::filesystem::exists(name, error);
}

}  // namespace

const std::string& help_file_name() { return help_file; }
const std::string& data_file_name() { return data_file; }
void set_data_file_name(const std::string& name) { data_file = name; }
const std::string& config_file_name() { return config_file; }
void set_config_file_name(const std::string& name) { config_file = name; }

// Only builds the name; set_data_file_name has to be called to make it the current one.
std::string make_data_file_name(const char* argument) {
  if (argument == nullptr || *argument == 0) return std::string(PROGRAM_NAME) + "." + DATA_FILE_EXTENSION;
  std::string given = argument;
  const std::size_t base = given.find_last_of("\\/");
  // The search starts after the last separator, so a dot in a folder does not count:
  // "my.dir/notes" becomes "my.dir/NOTES.KPD".
  const bool has_extension = given.find('.', base == std::string::npos ? 0 : base + 1) != std::string::npos;
  if (!has_extension) given += std::string(".") + DATA_FILE_EXTENSION;
  // Only the file's own name: its folders are named as they are.
  std::string upper = given;
  for (std::size_t i = base == std::string::npos ? 0 : base + 1; i < upper.size(); ++i)
    upper[i] = static_cast<char>(to_upper(static_cast<unsigned char>(upper[i])));
  // Upper case must not make a file the user named unreachable.
  if (!exists(upper) && exists(given)) return given;
  // Also the answer when both spellings exist, or neither.
  return upper;
}

int load_data_file(const char*) { return 1; }
int save_data_file(const char*) { return 1; }

}  // namespace kesmo
