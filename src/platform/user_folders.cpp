/*
 * Builds both folder paths purely from the strings in UserHome, without reading the environment or
 * creating anything.
 */
#include "platform/user_folders.h"

namespace kesmo::platform {
namespace {

std::string kesmo_folder(const std::string& xdg, const std::string& home, const char* under_home) {
  // "/x" and "/x/" both give "/x/kesmo"; "x" falls through to the home folder.
  if (!xdg.empty() && xdg.front() == '/') return xdg + (xdg.back() == '/' ? "" : "/") + "kesmo";
  if (home.empty()) return {};
  return home + (home.back() == '/' ? "" : "/") + under_home + "/kesmo";
}

}  // namespace

std::string kesmo_config_folder(const UserHome& home) {
  return kesmo_folder(home.xdg_config_home, home.home, ".config");
}

std::string kesmo_state_folder(const UserHome& home) {
  return kesmo_folder(home.xdg_data_home, home.home, ".local/share");
}

}  // namespace kesmo::platform
