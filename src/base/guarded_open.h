// The one way the program opens a file.
#pragma once

#include <cstdio>

namespace kesmo {

// Opens the file with the standard library unless a break or an abort is
// pending (any bit of the break state), before or after the open. A
// directory never opens as a file. Null on failure.
std::FILE* guarded_open(const char* name, const char* mode);

// The same for reading a plain file only: the open never waits (a named
// pipe with no writer would hold it for good) and a device, pipe or socket
// is refused with errno ENOTSUP. Opened "rb".
std::FILE* guarded_open_plain(const char* name);

// The upper-case drive letter of a name. There are no drives here, so the
// answer is always 0 (none), and two names always share a drive.
char drive_letter(const char* name);

}  // namespace kesmo
