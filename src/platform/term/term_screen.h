// The display on a text terminal through ncursesw: the 80x25 cells centred
// in the terminal, the rest a margin in the border colour; a terminal too
// small for the screen shows a message instead.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/platform.h"
#include "platform/term/cell_style.h"
#include "platform/term/screen_layout.h"

namespace kesmo::term {

class TermScreen final : public platform::Display {
 public:
  // ncurses must have been started on the terminal with file descriptor `out_fd`.
  explicit TermScreen(int out_fd);

  platform::AdapterInfo adapter() override;
  void write_cells(std::uint16_t first, std::span<const std::uint16_t> cells) override;
  void set_cursor_position(std::uint8_t column, std::uint8_t row) override;
  void set_cursor_shape(std::uint16_t shape) override;
  void set_border(FineTime at, std::uint8_t colour) override;
  void set_blink(bool blinking) override;
  void reset_mode() override;
  void flush() override;

  // The terminal changed size: take the new size and draw everything again.
  void resize();
  // Gives the terminal back (a shell runs) and takes it again afterwards.
  void suspend();
  // The 80x25 cells the program last wrote.
  std::span<const std::uint16_t> cells() const { return {cells_.data(), SCREEN_COLUMNS * SCREEN_ROWS}; }
  void resume();
  // The terminal was given back behind ncurses' back (a stop signal).
  void resume_after_stop();
  // At exit: the terminal as it was found.
  void shutdown();

  // Bytes that turn on a keyboard mode of the terminal's (the kitty
  // protocol) and that turn it off: off whenever the terminal is given
  // back, on again when it is taken.
  void set_key_modes(std::string on, std::string off) { keys_on_ = std::move(on), keys_off_ = std::move(off); }

  ColourDepth depth() const { return depth_; }
  // Bytes that put the screen back without ncurses, for the signal handlers.
  std::string restore_bytes() const;

 private:
  void draw_cell(int index);
  void draw_margin();
  void draw_message();
  void place_cursor();

  int out_fd_;
  ColourDepth depth_ = ColourDepth::None;
  std::array<bool, 256> unicode_glyph_{};  // the terminal shows the real glyph
  std::array<std::uint16_t, 2048> cells_{};
  std::array<std::uint16_t, 2000> drawn_{};
  Layout layout_;
  bool full_redraw_ = true;
  bool margin_dirty_ = true;
  bool message_shown_ = false;
  bool blinking_ = true;
  std::uint8_t border_ = 0;
  int cursor_column_ = 0, cursor_row_ = 0;
  std::uint16_t cursor_shape_ = platform::CURSOR_UNDERLINE;
  int sent_visibility_ = -1;  // what curs_set was last given
  std::uint16_t sent_style_ = 0;  // shape last sent through Ss, 0 none
  std::string set_style_;         // terminfo Ss (cursor style), empty when absent
  std::string reset_style_;       // terminfo Se
  std::string keys_on_, keys_off_;
  bool suspended_ = false;  // the terminal is given back for now
  bool ended_ = false;
};

}  // namespace kesmo::term
