// The devices both real back ends share, made, opened and installed the same
// way: serial lines, MIDI keyers, printer spool, shell and memory.
#pragma once

#include "platform/platform.h"
#include "platform/posix/alsa_midi.h"
#include "platform/posix/printer_spool.h"
#include "platform/posix/process.h"
#include "platform/posix/serial_lines.h"
#include "platform/posix/shell_runner.h"

namespace kesmo::posix {

struct PosixDevices {
  explicit PosixDevices(PosixShell::Hooks shell_hooks) : shell(std::move(shell_hooks)) {}

  // Opens the serial ports, their lines lowered at once. Call it after the
  // screen and the speaker have registered their restores: every way out
  // then lowers DTR first, then silences the tone, then gives the screen back.
  void open() { serial.open_ports(); }

  // Puts these devices into a machine; the back end adds its own.
  void fill(platform::Machine& m) {
    m.serial = &serial;
    m.midi = &midi;
    m.printer = &printer;
    m.shell = &shell;
    m.memory = &memory;
  }

  PosixSerialLines serial;
  AlsaMidi midi;
  PosixPrinter printer;
  PosixShell shell;
  PosixMemory memory;
};

}  // namespace kesmo::posix
