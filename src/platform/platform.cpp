#include "platform/platform.h"

#include <cstdio>
#include <cstdlib>
#include <thread>
#include <chrono>

#include "platform/monotonic.h"

namespace kesmo::platform {
namespace {

// Stand-ins used until a back end is installed: a real clock, a blank
// screen, no keys, silence, no ports.
class NullClock final : public Clock {
 public:
  FineTime now() override { return monotonic_fine_time(); }
  void wait(std::uint32_t max_units) override {
    // WAIT_FOREVER is 0xFFFFFFFF units, which taken literally is about an hour, and no input can
    // end this sleep. One second is used instead, which the caller must expect since wait may
    // return early.
    if (max_units == WAIT_FOREVER) max_units = FINE_UNITS_PER_SECOND;
    std::this_thread::sleep_for(std::chrono::nanoseconds(ns_from_fine_units(max_units)));
  }
};

class NullDisplay final : public Display {
 public:
  AdapterInfo adapter() override { return {}; }
  void write_cells(std::uint16_t, std::span<const std::uint16_t>) override {}
  void set_cursor_position(std::uint8_t, std::uint8_t) override {}
  void set_cursor_shape(std::uint16_t) override {}
  void set_border(FineTime, std::uint8_t) override {}
  void set_blink(bool) override {}
  void reset_mode() override {}
  void flush() override {}
};

class NullKeyboard final : public Keyboard {
 public:
  std::uint16_t read_key() override { return 0; }
  std::uint16_t shift_state() override { return 0; }
  bool take_break() override { return false; }
};

class NullSpeaker final : public Speaker {
 public:
  void tone_on(FineTime, std::uint16_t) override {}
  void tone_off(FineTime) override {}
  void sweep(FineTime, std::span<const std::uint32_t>) override {}
};

class NullSerial final : public SerialLines {
 public:
  bool present(int) override { return false; }
  bool carrier_detect(int) override { return false; }
  void set_dtr(FineTime, int, bool) override {}
  bool needs_polling(int) override { return false; }
};

class NullCassette final : public Cassette {
 public:
  bool available() override { return false; }
  void motor(bool) override {}
  bool data_in() override { return false; }
};

class NullPrinter final : public Printer {
 public:
  bool ready() override { return false; }
  bool write(std::span<const std::uint8_t>) override { return false; }
  void end_job() override {}
};

class NullShell final : public Shell {
 public:
  int run(const std::string&, const std::string&) override { return -1; }
};

class NullMemory final : public Memory {
 public:
  std::uint32_t free_bytes() override { return 640u * 1024u; }
};

class NullProcess final : public Process {
 public:
  void console_write(std::string_view text) override {
    // The size is passed because a string_view need not end in a null character; the flush brings
    // out text without a newline at once.
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
  }
  [[noreturn]] void exit(int code) override { std::exit(code); }
};

NullClock null_clock;
NullDisplay null_display;
NullKeyboard null_keyboard;
NullSpeaker null_speaker;
NullSerial null_serial;
Midi null_midi;
NullCassette null_cassette;
NullPrinter null_printer;
SoundIn null_sound_in;
NullShell null_shell;
NullMemory null_memory;
NullProcess null_process;

// Only pointers are kept, so an installed device must outlive its use through the accessors.
Machine installed;

template <typename T>
T& pick(T* device, T& fallback) {
  return device ? *device : fallback;
}

}  // namespace

// Both paths are macros fixed at compile time; with the definition here, the header can be
// included without them.
std::vector<std::string> Process::data_directories() { return {KESMO_DATA_DIR, KESMO_BUILD_DATA_DIR}; }

void install(const Machine& machine) { installed = machine; }

namespace {
void (*saving_exit_hook)() = nullptr;
}  // namespace

void set_saving_exit(void (*saving_exit)()) { saving_exit_hook = saving_exit; }

void run_saving_exit() {
  if (saving_exit_hook) saving_exit_hook();
}

namespace {
// Once set, it stays set for the rest of the run.
bool unattended = false;
}  // namespace

void note_leaving_unattended() { unattended = true; }
bool leaving_unattended() { return unattended; }

Clock& clock() { return pick(installed.clock, static_cast<Clock&>(null_clock)); }
Display& display() { return pick(installed.display, static_cast<Display&>(null_display)); }
Keyboard& keyboard() { return pick(installed.keyboard, static_cast<Keyboard&>(null_keyboard)); }
Speaker& speaker() { return pick(installed.speaker, static_cast<Speaker&>(null_speaker)); }
SerialLines& serial() { return pick(installed.serial, static_cast<SerialLines&>(null_serial)); }
Midi& midi() { return pick(installed.midi, null_midi); }
Cassette& cassette() { return pick(installed.cassette, static_cast<Cassette&>(null_cassette)); }
Printer& printer() { return pick(installed.printer, static_cast<Printer&>(null_printer)); }
SoundIn& sound_in() { return pick(installed.sound_in, null_sound_in); }
Shell& shell() { return pick(installed.shell, static_cast<Shell&>(null_shell)); }
Memory& memory() { return pick(installed.memory, static_cast<Memory&>(null_memory)); }
Process& process() { return pick(installed.process, static_cast<Process&>(null_process)); }

}  // namespace kesmo::platform
