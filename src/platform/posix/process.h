// The process and its memory on a real machine.
#pragma once

#include "platform/platform.h"

namespace kesmo::posix {

// A back end whose screen must step aside before console text derives and
// overrides console_write.
class PosixProcess : public platform::Process {
 public:
  // Straight to standard output (the screen layers are not running yet).
  void console_write(std::string_view text) override;
  // restore_all, the exit messages on standard error, then the ordinary
  // exit with the code.
  [[noreturn]] void exit(int code) override;
  void exit_message(std::string_view text) override { exit_text_.append(text); }
  // The shipped files: the build tree's data folder for a program run from
  // there, else share/kesmo beside the installed program's bin folder and
  // the installed data folder the build was configured for.
  std::vector<std::string> data_directories() override;
  // ~/.config/kesmo and ~/.local/share/kesmo, or where XDG_CONFIG_HOME and
  // XDG_DATA_HOME say; the home is HOME, else the user's entry in passwd.
  std::string config_directory() override;
  std::string state_directory() override;

 private:
  std::string exit_text_;
};

// Writes all of `text` to a file descriptor, as far as it takes it.
void write_all(int fd, std::string_view text);

class PosixMemory final : public platform::Memory {
 public:
  // Memory available to the process (MemAvailable, else free pages),
  // capped at 4 GiB - 1.
  std::uint32_t free_bytes() override;
};

}  // namespace kesmo::posix
