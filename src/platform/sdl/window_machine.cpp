#include "platform/sdl/window_machine.h"

#include <SDL.h>
#include <poll.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <limits>
#include <thread>

#include "platform/key_codes.h"
#include "platform/monotonic.h"
#include "platform/platform.h"
#include "platform/posix/devices.h"
#include "platform/cp437.h"
#include "platform/posix/process.h"
#include "platform/posix/restore.h"
#include "platform/posix/signals.h"
#include "platform/posix/spawn.h"
#include "platform/audio/audio_speaker.h"
#include "platform/audio/pulse_sound_in.h"
#include "platform/sdl/key_map.h"
#include "platform/sdl/text_raster.h"
#include "platform/sdl/unifont.h"
#include "platform/sdl/window_icon.h"
#include "platform/sdl/x_connection.h"

namespace kesmo {
namespace sdl {
namespace {

constexpr int MARGIN = 16;  // border around the text, in text pixels
constexpr int CANVAS_WIDTH = TextRaster::WIDTH + 2 * MARGIN;
constexpr int CANVAS_HEIGHT = TextRaster::HEIGHT + 2 * MARGIN;
constexpr std::int64_t MS = 1'000'000;
constexpr std::int64_t NEVER = std::numeric_limits<std::int64_t>::max();

std::int64_t now_ns() { return static_cast<std::int64_t>(platform::monotonic_ns()); }

// A border change is shown at its stamp plus the sound's latency, so that
// the flash goes with the tone however early the change was handed over.
constexpr std::int64_t BORDER_LATENCY_NS = 10'000'000;
constexpr std::int64_t BORDER_MAX_LEAD_NS = 1'000'000'000;
// A border change due this close to a wake-up for something else is shown
// then, early or late: far less than a display's frame, and one wake-up
// fewer (sending at 50 wpm they often fall within a millisecond).
constexpr std::int64_t BORDER_SLACK_NS = 5'000'000;

// The monotonic time of a FineTime stamp near the present.
std::int64_t ns_of(FineTime at) { return platform::monotonic_ns_of(at, static_cast<std::uint64_t>(now_ns())); }

// When an event happened. SDL stamps each in milliseconds as it takes it
// from the display server; the wait takes events from SDL at once, so only
// one that was left waiting in SDL's queue is dated back.
FineTime event_time(Uint32 stamp) {
  const FineTime now = platform::monotonic_fine_time();
  const Uint32 lag_ms = SDL_GetTicks() - stamp;
  if (lag_ms < 2 || lag_ms > 60'000) return now;
  return now - platform::fine_time_from_ns(static_cast<std::uint64_t>(lag_ms) * 1'000'000u);
}

class WindowMachine final : public platform::Clock, public platform::Display, public platform::Keyboard {
 public:
  explicit WindowMachine(const Font& font) : devices(shell_hooks()), font_(font), raster_(font_) {}

  // The devices the window shares with the terminal, and its sound.
  posix::PosixDevices devices;
  posix::PosixProcess process;
  audio::AudioSpeaker speaker;
  audio::PulseSoundIn sound_in;

  bool open_window();
  void close_window();
  // A border change is shown this long after its stamp: the speaker's
  // latency once it is known.
  void set_border_latency(std::uint32_t units) {
    if (units != 0) border_latency_ns_ = static_cast<std::int64_t>(platform::ns_from_fine_units(units));
  }
  int wait_for_shell(pid_t pid);
  bool layout(WindowLayout& out) const;

 private:
  posix::PosixShell::Hooks shell_hooks() {
    posix::PosixShell::Hooks hooks;
    hooks.may_run = [] { return isatty(STDIN_FILENO) && isatty(STDOUT_FILENO); };
    // The shell runs in the terminal: what the window says (the way back)
    // is written there too, above the shell's prompt.
    hooks.before = [this] {
      posix::write_all(STDOUT_FILENO, platform::screen_text_lines(staged_.cells, TextRaster::COLUMNS));
    };
    hooks.wait = [this](pid_t pid) { return wait_for_shell(pid); };
    return hooks;
  }

 public:

  // --- Clock ---
  FineTime now() override { return platform::monotonic_fine_time(); }
  void wait(std::uint32_t max_units) override;

  // --- Display ---
  platform::AdapterInfo adapter() override { return {true, true, false}; }
  void write_cells(std::uint16_t first, std::span<const std::uint16_t> cells) override {
    staged_.write_cells(first, cells);
    staged_dirty_ = true;
  }
  void set_cursor_position(std::uint8_t column, std::uint8_t row) override {
    staged_.set_cursor_position(column, row);
    staged_dirty_ = true;
  }
  void set_cursor_shape(std::uint16_t shape) override {
    staged_.set_cursor_shape(shape);
    staged_dirty_ = true;
  }
  void set_border(FineTime at, std::uint8_t colour) override {
    // Changes come at most a little ahead of their time: a stamp far ahead
    // (the wrapping counter read against a stale or zero stamp) is now, or
    // the border would wait for up to half an hour.
    const std::int64_t now = now_ns();
    const std::int64_t due = std::min(ns_of(at), now + BORDER_MAX_LEAD_NS);
    border_changes_.push_back({due + border_latency_ns_, colour & 0x0F});
    staged_dirty_ = true;
  }
  void set_blink(bool blinking) override {
    staged_.set_blink(blinking);
    staged_dirty_ = true;
  }
  void reset_mode() override {
    staged_.clear();
    staged_dirty_ = true;
  }
  void flush() override;

  // --- Keyboard ---
  std::uint16_t read_key() override;
  std::uint16_t shift_state() override { return keys_.shift_state(); }
  bool take_break() override {
    const bool from_keys = keys_.take_break();
    const bool from_signal = posix::take_interrupt();
    return from_keys || from_signal;
  }
  bool has_line_edges() override { return true; }
  bool take_line_edge(platform::LineEdge& edge) override { return keys_.take_edge(edge); }

 private:
  // The program's calls between two flushes, shown together at the flush.
  struct Staged {
    Staged() { cells.fill(0x0720); }
    void write_cells(std::uint16_t first, std::span<const std::uint16_t> c) {
      for (std::size_t i = 0; i < c.size() && first + i < cells.size(); ++i) cells[first + i] = c[i];
    }
    void set_cursor_position(int c, int r) { column = c, row = r; }
    void set_cursor_shape(std::uint16_t s) { shape = s; }
    void set_blink(bool b) { blinking = b; }
    void clear() { cells.fill(0x0720); }
    std::array<std::uint16_t, TextRaster::CELLS> cells;
    int column = 0, row = 0;
    std::uint16_t shape = platform::CURSOR_UNDERLINE;
    bool blinking = true;
  };

  bool handle(const SDL_Event& e);
  void relayout();
  void redraw(std::int64_t now, bool force);
  // The surface's share of redraw: the border strips and the given rows.
  void redraw_surface(TextRaster::Band band, bool border, bool all_text);
  std::int64_t next_blink(std::int64_t now) const;
  void start_signal_watch();
  void start_midi_watch();

  Font font_;
  TextRaster raster_;
  Staged staged_;
  bool staged_dirty_ = false;
  int staged_border_ = 0;
  struct BorderChange {
    std::int64_t due_ns;
    int colour;
  };
  std::deque<BorderChange> border_changes_;  // in the order given
  // The speaker's latency, once it is known.
  std::int64_t border_latency_ns_ = BORDER_LATENCY_NS;
  int border_ = 0;
  bool presented_once_ = false;
  KeyTranslator keys_;

  SDL_Window* window_ = nullptr;
  // Without a chosen SDL_RENDER_DRIVER the window's own surface is drawn
  // and only its changed rectangles are sent to the display (a border flash
  // sends the strips around the text, a blink one row); a renderer
  // presents the whole window every time.
  SDL_Surface* text_surface_ = nullptr;  // the raster's pixels, not copied
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  SDL_Rect text_rect_{};
  int scale_ = 1;
  Uint32 wake_event_ = 0;
  Uint32 child_event_ = 0;
  Uint32 midi_event_ = 0;
  bool midi_watched_ = false;
  // Set by the MIDI watch when the sequencer has events, cleared once the
  // main thread has taken them.
  std::atomic<bool> midi_waiting_{false};
  bool quit_seen_ = false;

 public:
  // SIGTERM, SIGHUP or a display that went away: every menu and dialog is
  // left and the program saves and leaves (Alt+X). From then on every key
  // it asks for is Esc, so that no message waits, and no wait blocks.
  // Then every key it asks for is Esc (LEAVE_ESCAPES of them), so that no
  // message waits, and no wait blocks; a program still not gone after them
  // is ended.
  static constexpr int LEAVE_ESCAPES = 100;
  void start_leaving() {
    if (leaving_) return;
    leaving_ = true;
    platform::note_leaving_unattended();
    leave_escapes_ = LEAVE_ESCAPES;
    quit_seen_ = true;
    keys_.push(KEY_ESCAPE_ALL);
    keys_.push(KEY_ALT_X);
  }
  bool leaving_ = false;
  int leave_escapes_ = 0;
};

// The X connection broke: nothing may touch the window again.
std::atomic<bool> display_lost{false};

bool WindowMachine::open_window() {
  int scale = 1;
  SDL_Rect usable{};
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0)
    scale = std::max(1, std::min(usable.w * 9 / 10 / CANVAS_WIDTH, usable.h * 9 / 10 / CANVAS_HEIGHT));
  window_ = SDL_CreateWindow("Kesmo", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, CANVAS_WIDTH * scale,
                             CANVAS_HEIGHT * scale, SDL_WINDOW_RESIZABLE);
  if (!window_) return false;
  SDL_SetWindowMinimumSize(window_, CANVAS_WIDTH, CANVAS_HEIGHT);
  if (SDL_Surface* icon = make_window_icon()) {
    SDL_SetWindowIcon(window_, icon);
    SDL_FreeSurface(icon);
  }
  // A text screen needs no GPU: drawn on the window's surface it starts
  // faster and idles cheaper than through OpenGL, above all on Mesa's
  // llvmpipe. A user's SDL_RENDER_DRIVER still chooses a renderer.
  const char* driver = std::getenv("SDL_RENDER_DRIVER");
  if (!(driver && *driver) && SDL_GetWindowSurface(window_)) {
    text_surface_ = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint32_t*>(raster_.pixels()), TextRaster::WIDTH,
                                                       TextRaster::HEIGHT, 32, TextRaster::WIDTH * 4,
                                                       SDL_PIXELFORMAT_ARGB8888);
    // Copied as they are, whatever the alpha byte holds.
    if (text_surface_) SDL_SetSurfaceBlendMode(text_surface_, SDL_BLENDMODE_NONE);
  } else {
    renderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (renderer_) {
      SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
      texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                   TextRaster::WIDTH, TextRaster::HEIGHT);
    }
  }
  if (!texture_ && !text_surface_) {
    close_window();
    return false;
  }
  wake_event_ = SDL_RegisterEvents(3);
  child_event_ = wake_event_ + 1;
  midi_event_ = wake_event_ + 2;
  SDL_StartTextInput();
  relayout();
  redraw(now_ns(), true);
  start_signal_watch();
  return true;
}

// Closes the window. SDL video itself stays up until the process ends:
// quitting it unloads libraries whose last allocations would then show as
// leaks nobody can name.
void WindowMachine::close_window() {
  if (text_surface_) SDL_FreeSurface(text_surface_);
  if (texture_) SDL_DestroyTexture(texture_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  text_surface_ = nullptr;
  texture_ = nullptr;
  renderer_ = nullptr;
  window_ = nullptr;
}

// A signal cannot wake SDL's wait itself: a thread turns the signal pipe's
// byte into an SDL event.
void WindowMachine::start_signal_watch() {
  const int fd = posix::wake_fd();
  if (fd < 0 || wake_event_ == static_cast<Uint32>(-1)) return;
  const Uint32 type = wake_event_;
  std::thread([fd, type] {
    pollfd p{fd, POLLIN, 0};
    for (;;) {
      if (poll(&p, 1, -1) <= 0) continue;
      posix::drain_wake_fd();
      SDL_Event e{};
      e.type = type;
      SDL_PushEvent(&e);
    }
  }).detach();
}

// The sequencer's descriptor cannot wake SDL's wait either: a thread that
// only watches it sends an event, and waits until the main thread has taken
// what is there, so that it never sends the same news twice.
void WindowMachine::start_midi_watch() {
  const int fd = devices.midi.wake_fd();
  if (midi_watched_ || fd < 0 || wake_event_ == static_cast<Uint32>(-1)) return;
  midi_watched_ = true;
  const Uint32 type = midi_event_;
  std::thread([this, fd, type] {
    pollfd p{fd, POLLIN, 0};
    for (;;) {
      if (poll(&p, 1, -1) <= 0) continue;
      midi_waiting_.store(true);
      SDL_Event e{};
      e.type = type;
      SDL_PushEvent(&e);
      midi_waiting_.wait(true);
    }
  }).detach();
}

void WindowMachine::relayout() {
  int w = 0, h = 0;
  if (renderer_) {
    SDL_GetRendererOutputSize(renderer_, &w, &h);
  } else if (SDL_Surface* surface = SDL_GetWindowSurface(window_)) {
    w = surface->w;
    h = surface->h;
  }
  scale_ = std::max(1, std::min(w / CANVAS_WIDTH, h / CANVAS_HEIGHT));
  const int tw = TextRaster::WIDTH * scale_;
  const int th = TextRaster::HEIGHT * scale_;
  text_rect_ = {(w - tw) / 2, (h - th) / 2, tw, th};
}

bool WindowMachine::layout(WindowLayout& out) const {
  if (!window_) return false;
  SDL_GetWindowPosition(window_, &out.window_x, &out.window_y);
  SDL_GetWindowSize(window_, &out.window_width, &out.window_height);
  out.text_x = text_rect_.x;
  out.text_y = text_rect_.y;
  out.scale = scale_;
  return true;
}

std::int64_t WindowMachine::next_blink(std::int64_t now) const {
  if (raster_.cursor_blinks()) return (now / CURSOR_PHASE_NS + 1) * CURSOR_PHASE_NS;
  if (raster_.text_blinks()) return (now / TEXT_PHASE_NS + 1) * TEXT_PHASE_NS;
  return NEVER;
}

// Draws what changed (or everything when forced) and shows it.
void WindowMachine::redraw(std::int64_t now, bool force) {
  if (display_lost.load()) return;
  raster_.set_phases(TextRaster::cursor_phase_at(now), TextRaster::text_phase_at(now));
  const TextRaster::Band band = raster_.draw();
  while (!border_changes_.empty() && border_changes_.front().due_ns <= now + BORDER_SLACK_NS) {
    staged_border_ = border_changes_.front().colour;
    border_changes_.pop_front();
  }
  const bool border_changed = border_ != staged_border_;
  if (band.count == 0 && !border_changed && !force && presented_once_) return;
  border_ = staged_border_;
  if (text_surface_) {
    redraw_surface(band, border_changed || force || !presented_once_, force || !presented_once_);
    presented_once_ = true;
    return;
  }
  if (band.count > 0) {
    const SDL_Rect rows{0, band.first, TextRaster::WIDTH, band.count};
    SDL_UpdateTexture(texture_, &rows, raster_.pixels() + static_cast<std::size_t>(band.first) * TextRaster::WIDTH,
                      TextRaster::WIDTH * 4);
  }
  const std::uint32_t colour = CGA_PALETTE[border_];
  SDL_SetRenderDrawColor(renderer_, (colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF, 0xFF);
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, texture_, nullptr, &text_rect_);
  SDL_RenderPresent(renderer_);
  presented_once_ = true;
}

void WindowMachine::redraw_surface(TextRaster::Band band, bool border, bool all_text) {
  SDL_Surface* window = SDL_GetWindowSurface(window_);
  if (!window) return;
  SDL_Rect changed[5];
  int count = 0;
  if (border) {
    const std::uint32_t colour = CGA_PALETTE[border_];
    const Uint32 pixel = SDL_MapRGB(window->format, (colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF);
    const SDL_Rect& t = text_rect_;
    const SDL_Rect strips[4] = {{0, 0, window->w, t.y},
                                {0, t.y + t.h, window->w, window->h - t.y - t.h},
                                {0, t.y, t.x, t.h},
                                {t.x + t.w, t.y, window->w - t.x - t.w, t.h}};
    for (const SDL_Rect& strip : strips) {
      if (strip.w <= 0 || strip.h <= 0) continue;
      SDL_FillRect(window, &strip, pixel);
      changed[count++] = strip;
    }
  }
  if (all_text) band = {0, TextRaster::HEIGHT};
  if (band.count > 0) {
    SDL_Rect from{0, band.first, TextRaster::WIDTH, band.count};
    SDL_Rect to{text_rect_.x, text_rect_.y + band.first * scale_, text_rect_.w, band.count * scale_};
    if (scale_ == 1)
      SDL_BlitSurface(text_surface_, &from, window, &to);
    else
      SDL_BlitScaled(text_surface_, &from, window, &to);
    changed[count++] = {text_rect_.x, text_rect_.y + band.first * scale_, text_rect_.w, band.count * scale_};
  }
  if (count > 0) SDL_UpdateWindowSurfaceRects(window_, changed, count);
}

void WindowMachine::flush() {
  if (!staged_dirty_) return;
  staged_dirty_ = false;
  raster_.write_cells(0, staged_.cells);
  raster_.set_cursor_position(staged_.column, staged_.row);
  raster_.set_cursor_shape(staged_.shape);
  raster_.set_blink(staged_.blinking);
  redraw(now_ns(), false);
}

// True when the event changed what the program reads.
bool WindowMachine::handle(const SDL_Event& e) {
  switch (e.type) {
    case SDL_KEYDOWN:
      return keys_.key_down(e.key.keysym.scancode, e.key.keysym.sym, e.key.keysym.mod, e.key.repeat != 0,
                            event_time(e.key.timestamp));
    case SDL_KEYUP:
      return keys_.key_up(e.key.keysym.scancode, e.key.keysym.sym, e.key.keysym.mod, event_time(e.key.timestamp));
    case SDL_TEXTINPUT: return keys_.text(e.text.text);
    case SDL_QUIT:
      // Leave every menu and dialog, then Alt+X: the program leaves the way it always does.
      quit_seen_ = true;
      keys_.push(KEY_ESCAPE_ALL);
      keys_.push(KEY_ALT_X);
      return true;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_FOCUS_LOST:
          keys_.focus_lost(platform::monotonic_fine_time());
          return true;
        case SDL_WINDOWEVENT_FOCUS_GAINED: return true;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          relayout();
          redraw(now_ns(), true);
          return false;
        case SDL_WINDOWEVENT_EXPOSED: redraw(now_ns(), true); return false;
        default: return false;
      }
    default:
      if (e.type == wake_event_) return true;  // take_break answers the signal
      if (e.type == midi_event_) {
        devices.midi.pump();
        midi_waiting_.store(false);
        midi_waiting_.notify_one();
        return true;
      }
      return false;
  }
}

void WindowMachine::wait(std::uint32_t max_units) {
  const std::int64_t start = now_ns();
  const std::int64_t deadline =
      max_units == platform::WAIT_FOREVER ? NEVER : start + static_cast<std::int64_t>(platform::ns_from_fine_units(max_units));
  if (keys_.has_key() || (leaving_ && leave_escapes_ > 0) || display_lost.load()) return;
  start_midi_watch();  // once the sequencer is open
  for (;;) {
    SDL_Event e;
    while (SDL_PollEvent(&e))
      if (handle(e)) return;
    std::int64_t now = now_ns();
    redraw(now, false);  // a blink phase may have turned
    if (now >= deadline) return;
    std::int64_t next = std::min(deadline, next_blink(now));
    if (!border_changes_.empty() && border_changes_.front().due_ns < next - BORDER_SLACK_NS)
      next = border_changes_.front().due_ns;
    if (next == NEVER) {
      if (SDL_WaitEvent(&e) && handle(e)) return;
      continue;
    }
    // SDL waits in whole milliseconds and may overshoot by one: one wait,
    // rounded up, wakes at most 2 ms late. Every change given to the outputs
    // carries its due time and is placed by it within their lateness, so
    // that is never heard; a second, exact sleep would double the wake-ups.
    const std::int64_t ms = std::min<std::int64_t>((next - now + MS - 1) / MS, std::numeric_limits<int>::max());
    if (SDL_WaitEventTimeout(&e, static_cast<int>(ms)) && handle(e)) return;
  }
}

// Events are taken only by wait, one change at a time, so that every edge
// of the shift state is seen by a pass of the program.
std::uint16_t WindowMachine::read_key() {
  if (posix::take_leave_request()) start_leaving();
  const std::uint16_t key = keys_.take_key();
  if (key != 0 || !leaving_) return key;
  if (leave_escapes_ == 0) {
    posix::restore_all(false);
    std::_Exit(1);
  }
  --leave_escapes_;
  return KEY_ESC;
}

// The shell runs in the terminal Kesmo was started from; meanwhile the
// window keeps redrawing and keys typed into it are dropped.
int WindowMachine::wait_for_shell(pid_t pid) {
  std::atomic<bool> done{false};
  int code = -1;
  const Uint32 type = child_event_;
  std::thread waiter([&] {
    code = posix::wait_child(pid);
    done.store(true);
    SDL_Event e{};
    e.type = type;
    SDL_PushEvent(&e);
  });
  quit_seen_ = false;
  while (!done.load()) {
    SDL_Event e;
    if (SDL_WaitEventTimeout(&e, 500)) handle(e);
  }
  waiter.join();
  keys_.clear_keys();
  keys_.take_break();
  if (quit_seen_) {
    keys_.push(KEY_ESCAPE_ALL);
    keys_.push(KEY_ALT_X);
  }
  return code;
}

WindowMachine* machine = nullptr;

// The X connection broke (the server gone, the window killed): the program
// leaves through its saving exit, with the window left alone.
void on_display_lost() {
  display_lost.store(true);
  if (machine) machine->start_leaving();
  platform::run_saving_exit();
}

void restore_window(void* context, bool from_signal) {
  // From a signal the window goes with the process; SDL is not safe there.
  if (!from_signal && !display_lost.load()) static_cast<WindowMachine*>(context)->close_window();
}


bool display_reachable() {
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  if (driver && *driver) return true;
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if (x && *x) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    return true;
  }
  if (wayland && *wayland) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "wayland");
    return true;
  }
  return false;
}

}  // namespace

bool window_layout(WindowLayout& layout) { return machine && machine->layout(layout); }

}  // namespace sdl

namespace {
std::string start_error;
}  // namespace

std::string window_start_error() { return start_error; }

bool start_window_machine() {
  using namespace sdl;
  start_error.clear();
  if (machine) return true;
  if (!display_reachable()) {
    start_error = "no DISPLAY or WAYLAND_DISPLAY";
    return false;
  }

  Font font;
  std::string error;
  if (!load_cp437_font(UNIFONT_HEX, font, error)) {
    std::fprintf(stderr, "kesmo: no window: %s\n", error.c_str());
    return false;
  }
  posix::install_signal_handlers();  // before the window: its signal watch needs them
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  // The window surface straight from X, not through OpenGL (an environment
  // variable of the same name still wins: a default-priority hint yields).
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    start_error = SDL_GetError();
    return false;
  }
  auto* window = new WindowMachine(font);
  if (!window->open_window()) {
    start_error = SDL_GetError();
    delete window;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  machine = window;
  watch_x_connection(on_display_lost);
  // Waits end on time only with a fine timer slack.
  prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);

  // Restored last registered first: DTR, then the tone, then the window.
  posix::add_restore(restore_window, window);
  window->speaker.open();
  window->speaker.restore_on_exit();
  window->devices.serial.set_latency(window->speaker.latency());
  window->set_border_latency(window->speaker.latency());
  window->devices.open();

  platform::Machine m;
  m.clock = window;
  m.display = window;
  m.keyboard = window;
  m.speaker = &window->speaker;
  m.sound_in = &window->sound_in;
  m.cassette = nullptr;  // absent
  window->devices.fill(m);
  m.process = &window->process;
  platform::install(m);
  return true;
}

}  // namespace kesmo
