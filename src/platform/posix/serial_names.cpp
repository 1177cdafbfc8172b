/*
 * Lists the entries of a folder of device links as name and path pairs sorted by name, leaving out
 * hidden entries and links whose target is gone.
 */
#include "platform/posix/serial_names.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace kesmo::posix {

std::vector<platform::SerialAdapter> serial_adapters(const std::string& folder) {
  namespace fs = std::filesystem;
  std::vector<platform::SerialAdapter> found;
  std::error_code error;
  // Errors land in `error` instead of throwing: a missing folder gives an empty list.
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (name.empty() || name[0] == '.') continue;
    // A link to a device that has gone (unplugged meanwhile) is no adapter.
    std::error_code gone;
    if (!fs::exists(it->path(), gone)) continue;
    found.push_back({name, it->path().string()});
  }
  std::sort(found.begin(), found.end(),
            [](const platform::SerialAdapter& a, const platform::SerialAdapter& b) { return a.name < b.name; });
  return found;
}

}  // namespace kesmo::posix
