// The program's one formatting engine: percent conversions with its own
// rules, written to the screen, a file stream or a text buffer.
//
//   %[flags][width][.precision][l]conversion
//   flags: "-" left-justify, "0" zero fill, "$" put "$" before a number,
//          "_" put "-" before a number even when it is not negative;
//          "*" takes the width (or, once a width is read, the precision)
//          from the next argument.
//   conversions: d u o x X (16-bit; with l before them 32-bit), c, s,
//          z (swallows one argument), anything else is output itself.
//   The precision only ever cuts: it limits how many characters of the
//   field are output, for numbers too.
//
// Formatting never reads past the arguments given: it stops, silently, at
// the first conversion whose argument is missing or of the wrong kind (a
// text where a number is wanted, or the other way round).
#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

namespace kesmo {

// One argument: an integer, taken as 16 or 32 bits by the conversion that
// uses it (16-bit conversions see the low half), or a text. A null text
// prints as empty.
class FormatArg {
 public:
  enum class Kind : uint8_t { number, text };

  template <std::integral T>
  constexpr FormatArg(T value)
      : kind_(Kind::number), number_(static_cast<uint32_t>(value)) {}
  template <class E>
    requires std::is_enum_v<E>
  constexpr FormatArg(E value)
      : FormatArg(static_cast<std::underlying_type_t<E>>(value)) {}
  // Read up to its terminator, or only as far as the precision allows.
  constexpr FormatArg(const char* text) : kind_(Kind::text), text_(text) {}
  constexpr FormatArg(std::nullptr_t) : kind_(Kind::text) {}
  constexpr FormatArg(std::string_view text)
      : kind_(Kind::text), text_(text.data()), text_size_(text.size()) {}
  FormatArg(const std::string& text) : FormatArg(std::string_view(text)) {}

  constexpr Kind kind() const { return kind_; }
  constexpr uint32_t number() const { return number_; }
  constexpr const char* text() const { return text_; }
  // kUntilTerminator for a terminated text.
  constexpr std::size_t text_size() const { return text_size_; }

  static constexpr std::size_t kUntilTerminator = static_cast<std::size_t>(-1);

 private:
  Kind kind_;
  uint32_t number_ = 0;
  const char* text_ = nullptr;
  std::size_t text_size_ = kUntilTerminator;
};

using FormatArgs = std::span<const FormatArg>;

template <class... Args>
concept FormatArgList = (std::constructible_from<FormatArg, const Args&> && ...);

// To the screen at the write position, in the current colours, one
// put_char at a time.
void screen_printf(const char* format, FormatArgs args);
// To an open stream; a null stream (or SCREEN_STREAM) means the screen.
void stream_printf(std::FILE* destination, const char* format, FormatArgs args);
// Into buffer from its start, always left terminated; output that does not
// fit (with its terminator) is dropped. An empty buffer is left untouched.
void string_printf(std::span<char> buffer, const char* format, FormatArgs args);
// Into buffer, replacing what it held; never cut.
void string_printf(std::string& buffer, const char* format, FormatArgs args);

// The usual way to call them: screen_printf("%d wpm", speed).
template <class... Args>
  requires FormatArgList<Args...>
void screen_printf(const char* format, const Args&... args) {
  const std::array<FormatArg, sizeof...(Args)> list{FormatArg(args)...};
  screen_printf(format, FormatArgs(list));
}

template <class... Args>
  requires FormatArgList<Args...>
void stream_printf(std::FILE* destination, const char* format, const Args&... args) {
  const std::array<FormatArg, sizeof...(Args)> list{FormatArg(args)...};
  stream_printf(destination, format, FormatArgs(list));
}

// A char array converts to the span by itself: string_printf(line, "%s", name).
template <class... Args>
  requires FormatArgList<Args...>
void string_printf(std::span<char> buffer, const char* format, const Args&... args) {
  const std::array<FormatArg, sizeof...(Args)> list{FormatArg(args)...};
  string_printf(buffer, format, FormatArgs(list));
}

template <class... Args>
  requires FormatArgList<Args...>
void string_printf(std::string& buffer, const char* format, const Args&... args) {
  const std::array<FormatArg, sizeof...(Args)> list{FormatArg(args)...};
  string_printf(buffer, format, FormatArgs(list));
}

}  // namespace kesmo
