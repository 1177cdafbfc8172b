/*
 * Checks that the config and state folders are chosen independently: an absolute XDG value wins,
 * else the default below the home is used, and with neither the result is empty; a trailing slash
 * is not doubled.
 */
#include "platform/user_folders.h"

#include <gtest/gtest.h>

namespace kesmo::platform {
namespace {

TEST(UserFolders, XdgFoldersElseTheHome) {
  const struct {
    UserHome home;
    const char* config;
    const char* state;
  } cases[] = {
      {{"/home/op", "", ""}, "/home/op/.config/kesmo", "/home/op/.local/share/kesmo"},
      {{"/home/op/", "", ""}, "/home/op/.config/kesmo", "/home/op/.local/share/kesmo"},
      {{"/home/op", "/cfg", "/data/"}, "/cfg/kesmo", "/data/kesmo"},
      // A relative XDG value is not to be used.
      {{"/home/op", "cfg", "data"}, "/home/op/.config/kesmo", "/home/op/.local/share/kesmo"},
      {{"", "/cfg", ""}, "/cfg/kesmo", ""},
      {{"", "", ""}, "", ""},
  };
  for (const auto& c : cases) {
    // Puts the three inputs into a failure message, as the rows carry no label.
    SCOPED_TRACE(c.home.home + "|" + c.home.xdg_config_home + "|" + c.home.xdg_data_home);
    EXPECT_EQ(kesmo_config_folder(c.home), c.config);
    EXPECT_EQ(kesmo_state_folder(c.home), c.state);
  }
}

}  // namespace
}  // namespace kesmo::platform
