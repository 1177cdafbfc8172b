// Where Kesmo keeps files of its own in the user's home, by the XDG base
// directory rules: settings in $XDG_CONFIG_HOME/kesmo (else
// $HOME/.config/kesmo), counts, statistics and work files in
// $XDG_DATA_HOME/kesmo (else $HOME/.local/share/kesmo).
#pragma once

#include <string>

namespace kesmo::platform {

// The environment the folders come from; empty means unset.
struct UserHome {
  std::string home;
  std::string xdg_config_home;
  std::string xdg_data_home;
};

// A relative XDG value is ignored, as the rules say. Without a home and
// without an XDG value the answer is "" (the current folder).
std::string kesmo_config_folder(const UserHome& home);
std::string kesmo_state_folder(const UserHome& home);

}  // namespace kesmo::platform
