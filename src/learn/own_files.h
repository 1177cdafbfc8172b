// Files of Kesmo's own beside KESMO.CFG (the drills' files; the learning
// files keep copies of these steps of their own for now):
// where they live, how one is read at start and how it is saved. A file
// that is missing is no fault; one that is there but cannot be read is
// reported and never saved over; a damaged one is set aside under a name no
// save writes, with a message, and nothing of it is applied.
#pragma once

#include <cstdio>
#include <string>

namespace kesmo {

// The name in a folder the platform names ("" there: the bare name).
std::string own_file_path(const std::string& folder, const char* name);

// Reads the file with `read` when it is there; a file larger than `limit`
// is refused before a byte is read. A damaged one shows "BAD_TITLE NAME,
// kept as NAME.BAD". True when the file was there to read.
bool load_own_file(const std::string& path, bool (*read)(std::FILE*), long limit, const char* bad_title);

// The safe save, the folder made first; true when the new file is in place.
bool save_own_file(const std::string& path, void (*write)(std::FILE*));

}  // namespace kesmo
