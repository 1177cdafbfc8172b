// A fresh directory per test, made the current one for the test's length.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

namespace kesmo::test {

// Lets file tests use short relative names: building the guard moves the process into an empty
// directory, and destroying it moves back and deletes the tree. write_file() and read_file() pass
// bytes through unchanged in binary mode. ScopedEnv does the same set-and-restore for an
// environment variable. Both guards change process-wide state, so their scopes must nest.
class ScratchDir {
 public:
  ScratchDir() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // current_test_info() is null outside a running test, so build this only in a test or as a
    // fixture member. The process id keeps parallel runs apart.
    path_ = std::filesystem::temp_directory_path() /
            ("kesmo-" + std::string(info->test_suite_name()) + "-" + info->name() + "-" +
             std::to_string(::getpid()));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(path_);
  }
  ~ScratchDir() {
    std::error_code ignored;
    // Error codes, since a destructor must not throw.
    std::filesystem::current_path(old_, ignored);
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_, old_;
};

inline void write_file(const std::string& name, const std::string& bytes) {
  // A bare name has an empty parent path, so "." stands in.
  std::filesystem::create_directories(std::filesystem::path(name).parent_path().empty()
                                          ? std::filesystem::path(".")
                                          : std::filesystem::path(name).parent_path());
  std::ofstream(name, std::ios::binary) << bytes;
}

inline std::string read_file(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Sets an environment variable for one scope and puts the old value back.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    // had_ tells a variable that was empty from one that was unset.
    if (const char* old = std::getenv(name)) {
      had_ = true;
      old_ = old;
    }
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (had_)
      ::setenv(name_, old_.c_str(), 1);
    else
      ::unsetenv(name_);
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  // Not copied: the name must outlive the guard, as a literal does.
  const char* name_;
  bool had_ = false;
  std::string old_;
};

}  // namespace kesmo::test
