/*
 * Answers questions about the process from the system: its own path through /proc, the user's
 * folders from the environment or passwd, and memory from /proc/meminfo. Text for the end of the
 * program gathers in exit_text_ and is written by exit only after the restores have run.
 */
#include "platform/posix/process.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <system_error>

#include "platform/posix/restore.h"
#include "platform/user_folders.h"

namespace kesmo::posix {
namespace {

// Caps instead of wrapping: a plain cast would turn 8 GiB into 0.
std::uint32_t capped(unsigned long long bytes) {
  const unsigned long long max = std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(bytes < max ? bytes : max);
}

std::string from_environment(const char* name) {
  // getenv gives null for an unset name, which a std::string must not be built from; unset and
  // empty therefore look the same to callers.
  const char* value = std::getenv(name);
  return value ? value : "";
}

platform::UserHome user_home() {
  platform::UserHome home{from_environment("HOME"), from_environment("XDG_CONFIG_HOME"),
                          from_environment("XDG_DATA_HOME")};
  if (home.home.empty()) {
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir) home.home = entry->pw_dir;
  }
  return home;
}

}  // namespace

std::vector<std::string> PosixProcess::data_directories() {
  namespace fs = std::filesystem;
  std::error_code error;
  // The link names the running program itself, so the result does not depend on the current folder
  // or on PATH.
  const fs::path folder = fs::read_symlink("/proc/self/exe", error).parent_path();
  if (error || folder.empty()) return Process::data_directories();
  // Run from the build tree: its own fresh files, never an older install.
  if (folder == fs::weakly_canonical(KESMO_BUILD_PROGRAM_DIR, error)) return {KESMO_BUILD_DATA_DIR};
  // Installed: beside the program, wherever its prefix was put, then where
  // the build meant it to be.
  std::vector<std::string> directories = {(folder / KESMO_DATA_FROM_PROGRAM).lexically_normal().string()};
  // The first entry is normalised as text, so it compares equal to the configured folder when the
  // program sits where the build meant it to, and that folder is not listed twice.
  if (directories.front() != KESMO_DATA_DIR) directories.push_back(KESMO_DATA_DIR);
  return directories;
}

std::string PosixProcess::config_directory() { return platform::kesmo_config_folder(user_home()); }
std::string PosixProcess::state_directory() { return platform::kesmo_state_folder(user_home()); }

void PosixProcess::console_write(std::string_view text) {
  // The raw write below bypasses stdio, so text still buffered there goes out first to keep the
  // order.
  std::fflush(stdout);
  const char* p = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    const ssize_t n = ::write(STDOUT_FILENO, p, left);
    if (n < 0 && errno == EINTR) continue;
    // An error ends the output quietly; the caller is not told.
    if (n <= 0) return;
    p += n;
    left -= static_cast<std::size_t>(n);
  }
}

void write_all(int fd, std::string_view text) {
  const char* p = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    p += n;
    left -= static_cast<std::size_t>(n);
  }
}

void PosixProcess::exit(int code) {
  // False, as this is an ordinary call and not a signal handler, so the pieces are not held to
  // async-signal-safe calls.
  restore_all(false);
  write_all(STDERR_FILENO, exit_text_);
  // std::exit runs the destructors of static objects but not those of locals still on the stack.
  std::exit(code);
}

std::uint32_t PosixMemory::free_bytes() {
  if (std::FILE* f = std::fopen("/proc/meminfo", "r")) {
    char line[256];
    unsigned long long kib = 0;
    bool found = false;
    while (!found && std::fgets(line, sizeof line, f))
      found = std::sscanf(line, "MemAvailable: %llu kB", &kib) == 1;
    std::fclose(f);
    // The figure is in KiB: 4,194,304 of them make exactly 4 GiB, one byte too many for the
    // result, and come back as 4,294,967,295.
    if (found) return capped(kib * 1024ull);
  }
  const long pages = sysconf(_SC_AVPHYS_PAGES);
  const long size = sysconf(_SC_PAGESIZE);
  if (pages <= 0 || size <= 0) return std::numeric_limits<std::uint32_t>::max();
  return capped(static_cast<unsigned long long>(pages) * static_cast<unsigned long long>(size));
}

}  // namespace kesmo::posix
