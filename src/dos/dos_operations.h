// Utilities, DOS operations: change the current directory, copy, erase and
// rename a file, and run the command interpreter until the user types EXIT.
// Names are chosen with the file selector; failures are shown in the ESC
// pop-up, and a break ends an operation at its next look at the break state.
#pragma once

#include <cstddef>

namespace kesmo {

inline constexpr std::size_t COPY_BUFFER_SIZE = 16384;
inline constexpr std::size_t SMALLEST_COPY_BUFFER = 64;

// The option command letters after "ud": d directory change, c copy, e
// erase, r rename, o the OS shell (upper case too); the AgainBuffer loses its
// last letter afterwards so that F2 reopens this menu. Any other letter does
// nothing. Always 0: the menus stay open. `program` names what the shell's
// message says the user returns to (null for none).
int dos_command(const char* letters, const char* program);

// Each answers 10 when it did its work, 0 otherwise (refused, failed, left
// with Esc, or stopped by a break).
int directory_change();
int copy_command();
int erase_command();
int rename_command();
int os_shell(const char* program);

// Copies the file `from` to `to` with a buffer of up to buffer_size bytes
// (smaller ones down to SMALLEST_COPY_BUFFER when memory is short). 1
// copied, 0 failed, -1 stopped by a break. Never copies a file onto itself;
// unless it answers 1, a target it opened is deleted again, and a target it
// never opened is left as it was.
int copy_file(const char* from, const char* to, std::size_t buffer_size);

// True when the file opens for reading and no break is pending. Otherwise
// " No such file! " is shown (silently false while a break is pending).
bool file_exists(const char* name);

// Lets the user choose an existing file into `first` (the selector comes
// back while the name names no file), then type a name into `second` in a
// dialog titled `title`. Both buffers hold 64 characters and the end. The key
// that ended the dialog (13 Enter, 27 Esc), or 0 when the selector was left.
int choose_existing_file(char* first, char* second, const char* title);

}  // namespace kesmo
