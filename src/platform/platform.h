// The machine as the program sees it: one small interface per device.
//
// Logic code reaches the machine only through these. A back end (simulated,
// window, terminal) implements them and installs itself with `install`; until
// then every device is a do-nothing stand-in, so nothing crashes before set-up.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/band_sound.h"

namespace kesmo {

// 1/1,193,180 s, modulo 2^32. Only unsigned differences mean anything.
using FineTime = std::uint32_t;

inline constexpr std::uint32_t FINE_UNITS_PER_SECOND = 1'193'180;

namespace platform {

// Passed to Clock::wait when nothing but input can end the wait.
inline constexpr std::uint32_t WAIT_FOREVER = 0xFFFFFFFFu;

class Clock {
 public:
  virtual ~Clock() = default;
  virtual FineTime now() = 0;
  // Blocks until input may be ready (a key, a shift-state change, a line
  // change, a break) or until max_units have passed, whichever comes first.
  // Never spins; may return early.
  virtual void wait(std::uint32_t max_units) = 0;
};

// What the adapter detection of the PC would have found.
struct AdapterInfo {
  bool colour = true;        // display memory at 0xB800
  bool ega_class = true;     // blink, border and palette through the video BIOS
  bool mono_like = false;    // reported to the colour sets
};

inline constexpr std::uint16_t CURSOR_UNDERLINE = 0x0607;
inline constexpr std::uint16_t CURSOR_BLOCK = 0x000F;
inline constexpr std::uint16_t CURSOR_HIDDEN = 0x3000;

// An 80x25 text screen. Cells are character in the low byte, attribute in
// the high byte. Calls between two `flush`es form one refresh.
class Display {
 public:
  virtual ~Display() = default;
  virtual AdapterInfo adapter() = 0;
  // Cells first .. first + size - 1 of display page 0 (index < 2048).
  virtual void write_cells(std::uint16_t first, std::span<const std::uint16_t> cells) = 0;
  virtual void set_cursor_position(std::uint8_t column, std::uint8_t row) = 0;
  virtual void set_cursor_shape(std::uint16_t shape) = 0;  // one of CURSOR_*
  // 0..15; `at` is the moment the change belongs to (a mark's edge). A
  // screen shows it at its next frame.
  virtual void set_border(FineTime at, std::uint8_t colour) = 0;
  virtual void set_blink(bool blinking) = 0;  // false: bit 7 is a bright background
  virtual void reset_mode() = 0;              // text mode set again: clears the screen
  virtual void flush() = 0;                   // the refresh is complete
};

// The keying lines a keyboard has: its modifier keys, numbered as their
// bits of the shift-state word.
inline constexpr std::uint16_t LINE_RIGHT_SHIFT = 1;
inline constexpr std::uint16_t LINE_LEFT_SHIFT = 2;
inline constexpr std::uint16_t LINE_CTRL = 4;
inline constexpr std::uint16_t LINE_ALT = 8;
// Beyond the PC's word: the two Ctrl keys apart (LINE_CTRL is held while
// either is), for a paddle on them.
inline constexpr std::uint16_t LINE_LEFT_CTRL = 0x100;
inline constexpr std::uint16_t LINE_RIGHT_CTRL = 0x200;
// The bracket keys, for a paddle that types them (VBand: [ dit, ] dah).
// They type their own characters: that press is keying all the same.
inline constexpr std::uint16_t LINE_LEFT_BRACKET = 0x400;
inline constexpr std::uint16_t LINE_RIGHT_BRACKET = 0x800;
inline constexpr std::uint16_t LINE_BRACKETS = LINE_LEFT_BRACKET | LINE_RIGHT_BRACKET;
// A MIDI keyer's notes, by what the note map makes of them: a straight key
// (or a keyer's own element), the dit and the dah paddle.
inline constexpr std::uint16_t LINE_MIDI_KEY = 0x1000;
inline constexpr std::uint16_t LINE_MIDI_DIT = 0x2000;
inline constexpr std::uint16_t LINE_MIDI_DAH = 0x4000;
inline constexpr std::uint16_t LINE_MIDI = LINE_MIDI_KEY | LINE_MIDI_DIT | LINE_MIDI_DAH;

// One change of a keying line, stamped with the moment it happened (not the
// moment the program got to see it).
struct LineEdge {
  std::uint16_t line = 0;  // LINE_*
  bool active = false;     // pressed (true) or released
  FineTime at = 0;
  // A release that ends a press used to type a key (Shift+A, Ctrl+C): that
  // press was not keying. It comes when the key is typed; the real release
  // of the line then brings no edge of its own.
  bool typed = false;
  friend bool operator==(const LineEdge&, const LineEdge&) = default;
};

// Console input: keys already mapped to the program's KeyCodes.
class Keyboard {
 public:
  virtual ~Keyboard() = default;
  virtual std::uint16_t read_key() = 0;      // 0 when no key is waiting
  virtual std::uint16_t shift_state() = 0;   // bit 0 RShift, 1 LShift, 2 Ctrl, 3 Alt
  // True once for each Ctrl-Break (or Ctrl-C, or SIGINT) since the last call.
  virtual bool take_break() = 0;
  // Whether the modifier keys come as timed edges (take_line_edge); a
  // keyboard without them is sampled through shift_state.
  virtual bool has_line_edges() { return false; }
  // The oldest edge not yet taken; false when there is none. Edges are kept
  // however long the program is busy elsewhere (a bounded number of them).
  virtual bool take_line_edge(LineEdge&) { return false; }
};

// The speaker. Every change carries the FineTime it belongs to, so that a
// back end can place it sample-exactly at that time plus a fixed latency.
class Speaker {
 public:
  virtual ~Speaker() = default;
  // Start, or retune without a gap, a square wave of 1,193,180 / divisor Hz.
  virtual void tone_on(FineTime at, std::uint16_t divisor) = 0;
  virtual void tone_off(FineTime at) = 0;
  // The speaker driven directly: it flips at `at`, then after each listed
  // half-cycle (in fine-time units); it stays as last flipped.
  virtual void sweep(FineTime at, std::span<const std::uint32_t> half_cycles) = 0;
  // How long after its stamp a change may still be given and come out at
  // the stamp plus the fixed latency; 0 when changes take effect as given.
  virtual std::uint32_t lateness_allowed() { return 0; }
  // How long before its stamp a change may be given (it is kept until its
  // time); 0 when changes take effect as given.
  virtual std::uint32_t lead_allowed() { return 0; }
  // How long after its stamp a change is heard (fine-time units); 0 when
  // not known (no sound). The other outputs follow it.
  virtual std::uint32_t latency() { return 0; }

  // The band beneath the tone (platform/band_sound.h); silent by default.
  // Conditions apply from the next sound on; a keying replaces what the
  // station still had to send; a stop cuts every station's marks from `at`.
  virtual void band_conditions(const BandConditions&) {}
  virtual void band_key(const BandKeying&) {}
  virtual void band_stop(FineTime at, int station) { (void)at, (void)station; }  // 0: all
};

// A serial device the system names (a USB adapter): its name for the
// learner and the device to open.
struct SerialAdapter {
  std::string name;
  std::string device;
  friend bool operator==(const SerialAdapter&, const SerialAdapter&) = default;
};

// COM1..COM4. Port numbers are 1-based.
class SerialLines {
 public:
  // The serial adapters plugged in now, by name.
  virtual std::vector<SerialAdapter> adapters() { return {}; }
  // The device the port is open on ("" when none).
  virtual std::string device_of(int) { return {}; }
  // Opens the port on another device, the old one closed first; an empty
  // device takes the one the port had at start. False when it does not
  // open (the port is then absent).
  virtual bool use_device(int, const std::string&) { return false; }
  virtual ~SerialLines() = default;
  virtual bool present(int port) = 0;
  virtual bool carrier_detect(int port) = 0;
  virtual void set_dtr(FineTime at, int port, bool on) = 0;
  // RTS, for interfaces that key with it; as DTR.
  virtual void set_rts(FineTime, int, bool) {}
  // True when a carrier-detect change cannot wake Clock::wait, so that the
  // caller must sample it (every 1 ms) while it is the keying line.
  virtual bool needs_polling(int port) = 0;
  // The inputs a paddle is wired to (DSR the dit, CTS the dah); as carrier
  // detect, they must be sampled.
  virtual bool data_set_ready(int) { return false; }
  virtual bool clear_to_send(int) { return false; }
  // As for the speaker: how late, or how early, a DTR change may be given
  // and still be applied at its stamp plus the fixed latency.
  virtual std::uint32_t lateness_allowed() { return 0; }
  virtual std::uint32_t lead_allowed() { return 0; }
  // The oldest carrier-detect edge not yet taken, stamped with when it
  // happened; false when none waits (a sampled line never has any).
  virtual bool take_carrier_edge(int, bool&, FineTime&) { return false; }
};

// MIDI keyers (the ALSA sequencer): their notes as timed LINE_MIDI_* edges.
// Until read_from is called nothing is read.
class Midi {
 public:
  virtual ~Midi() = default;
  // Why MIDI cannot be read here, in words for the user; "" when it can.
  virtual std::string problem() { return "No MIDI: the ALSA sequencer is not available"; }
  // The keyers' ports plugged in now, by name.
  virtual std::vector<std::string> ports() { return {}; }
  // Reads the port of that name ("" the first keyer's port there is), and
  // takes it up again whenever it appears; stops reading with `on` false.
  virtual void read_from(bool on, const std::string& port) { (void)on, (void)port; }
  // What each note keys: LINE_MIDI_* by note number 0..127 (0: nothing).
  virtual void set_note_lines(const std::uint16_t (&lines)[128]) { (void)lines; }
  // The oldest edge not yet taken, stamped with the device's time.
  virtual bool take_edge(LineEdge&) { return false; }
  // The LINE_MIDI_* held after every edge so far.
  virtual std::uint16_t held() { return 0; }
  // A port came or went ("MIDI keyer NAME is plugged in", "... is gone");
  // false when nothing happened since.
  virtual bool take_notice(std::string&) { return false; }
};

class Cassette {
 public:
  virtual ~Cassette() = default;
  virtual bool available() = 0;
  virtual void motor(bool on) = 0;
  virtual bool data_in() = 0;
};

// Sound in: a microphone or a line in, heard as mono samples at rate().
// A stand-in machine has none: open says why.
class SoundIn {
 public:
  virtual ~SoundIn() = default;
  // Starts recording from `source` (empty: the default one); false with
  // `why` (no server, no such source, the stream refused). While it records,
  // arriving sound wakes Clock::wait.
  virtual bool open(const std::string& source, std::string& why) {
    (void)source;
    why = "this machine has no sound input";
    return false;
  }
  virtual void close() {}
  virtual int rate() { return 8000; }
  // The samples since the last read, appended to `out`; `first` the time
  // the first of them was heard. 0 when none.
  virtual std::size_t read(std::vector<float>& out, FineTime& first) {
    (void)out;
    (void)first;
    return 0;
  }
  // The recording has ended on its own (the source went away): why.
  virtual bool failed(std::string& why) {
    (void)why;
    return false;
  }
};

class Printer {
 public:
  virtual ~Printer() = default;
  virtual bool ready() = 0;
  // Bytes for PRN; false when they could not be taken.
  virtual bool write(std::span<const std::uint8_t> bytes) = 0;
  // The end of one print job (a spooler prints it now).
  virtual void end_job() = 0;
  // Why the printer is not ready, or why the job just ended failed, in
  // words for the user; "" when all is well or nothing more is known.
  virtual std::string problem() { return {}; }
};

class Shell {
 public:
  virtual ~Shell() = default;
  // Runs the command interpreter `program` (with `-c command` when command is
  // not empty) without another shell in between; answers its exit status,
  // or -1 when it could not be started.
  virtual int run(const std::string& program, const std::string& command) = 0;
};

class Memory {
 public:
  virtual ~Memory() = default;
  virtual std::uint32_t free_bytes() = 0;
};

class Process {
 public:
  virtual ~Process() = default;
  // Text for the console before any screen layer runs.
  virtual void console_write(std::string_view text) = 0;
  // Puts the machine back (terminal, tone, DTR) and ends the process.
  [[noreturn]] virtual void exit(int code) = 0;
  // Text for the terminal once exit has put the screen back, so that it
  // stays in sight after the program is gone (a save that failed).
  virtual void exit_message(std::string_view text) { (void)text; }
  // Where the files Kesmo ships are looked for after PATH: the installed
  // data directory and the build tree's data folder.
  virtual std::vector<std::string> data_directories();
  // Where Kesmo keeps files of its own beside KESMO.CFG: settings in the
  // user's config folder (~/.config/kesmo), counts and statistics in the
  // data folder (~/.local/share/kesmo). Empty means the current folder.
  // Neither folder need exist yet: whoever saves creates it.
  virtual std::string config_directory() { return {}; }
  virtual std::string state_directory() { return {}; }
};

struct Machine {
  Clock* clock = nullptr;
  Display* display = nullptr;
  Keyboard* keyboard = nullptr;
  Speaker* speaker = nullptr;
  SerialLines* serial = nullptr;
  Midi* midi = nullptr;
  Cassette* cassette = nullptr;
  Printer* printer = nullptr;
  SoundIn* sound_in = nullptr;
  Shell* shell = nullptr;
  Memory* memory = nullptr;
  Process* process = nullptr;
};

// Installs the given devices; null members get the do-nothing stand-ins.
void install(const Machine& machine);

// The program's saving exit (Alt+X), for a back end that must have the
// program leave from wherever it is, when it cannot wait for the program to
// read keys (the window's display went away). The program sets it at start;
// it does not return. run_saving_exit does nothing while none is set.
void set_saving_exit(void (*saving_exit)());
void run_saving_exit();

// A back end asked to leave by a signal (SIGTERM, SIGHUP) or by a display
// or terminal that went away notes it here: nobody is left to answer a
// message, so none waits, and the saving exit reports on stderr alone.
void note_leaving_unattended();
bool leaving_unattended();

Clock& clock();
Display& display();
Keyboard& keyboard();
Speaker& speaker();
SerialLines& serial();
Midi& midi();
Cassette& cassette();
Printer& printer();
SoundIn& sound_in();
Shell& shell();
Memory& memory();
Process& process();

}  // namespace platform
}  // namespace kesmo
