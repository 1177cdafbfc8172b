/*
 * Walks a format string once and hands the output to a callable one character at a time; screen,
 * stream and buffer output differ only in that callable. Engine::run copies plain characters and
 * calls conversion after each "%", which reads the options, takes arguments in order and passes
 * the text to lay_out, numbers going through number first. The index of the next argument is the
 * only state that lasts from one conversion to the next. A false result from any of these steps
 * ends the whole run, and what was already output stays.
 */
#include "screen/format.h"

#include <algorithm>

#include "screen/strings.h"
#include "screen/video.h"

namespace kesmo {

namespace {

// Kept apart from 0 because an explicit precision of 0 outputs nothing of the field, while no
// precision means no limit.
constexpr int kNotGiven = -1;
constexpr int kLargestNumber = 32767;  // widths and precisions are 16-bit

// A piece of text to lay out: either a known length or up to a terminator.
struct Field {
  const char* data = nullptr;
  std::size_t size = FormatArg::kUntilTerminator;

  // Never looks further than limit characters (kNotGiven: no limit).
  std::size_t length(int limit) const {
    if (!data) return 0;
    const std::size_t most = limit < 0 ? FormatArg::kUntilTerminator : static_cast<std::size_t>(limit);
    if (size != FormatArg::kUntilTerminator) return std::min(size, most);
    // The limit is tested before the character is read, so a text without a terminator can be
    // printed as long as the precision stays within its size.
    std::size_t n = 0;
    while (n < most && data[n] != '\0') ++n;
    return n;
  }
};

// Eleven octal digits of a 32-bit value, a minus, a dollar and a terminator.
struct NumberText {
  char buffer[14];
  // Filled from the back, since digits are produced lowest first. The field is a view into this
  // buffer, so the object must outlive the layout, and a copy's start would still point into the
  // original.
  char* start = buffer + sizeof buffer;

  void push(char c) { *--start = c; }
  Field field() const { return {start, static_cast<std::size_t>(buffer + sizeof buffer - start)}; }
};

template <class Put>
class Engine {
 public:
  Engine(Put& put, FormatArgs args) : put_(put), args_(args) {}

  void run(const char* format) {
    if (!format) return;
    const char* p = format;
    while (*p != '\0') {
      if (*p != '%') {
        put_(*p++);
        continue;
      }
      // A "%" at the very end leaves p on the terminator; conversion then answers false, so p
      // never moves past the end of the format.
      ++p;
      if (!conversion(p)) return;
    }
  }

 private:
  struct Conversion {
    int width = kNotGiven;
    int precision = kNotGiven;
    char fill = ' ';
    bool left = false;
    bool dollar = false;
    bool minus = false;
    bool is_long = false;

    void number(int n) {
      // The first number is the width and later ones the precision: "%5.3d" gives 5 and 3. For
      // "%.3d" the dot has already set the width to 0, so the 3 still lands in the precision.
      if (width == kNotGiven) {
        width = n;
      } else {
        precision = n;
      }
    }
  };

  // Reads one conversion after its "%"; false when output has to stop.
  bool conversion(const char*& p) {
    Conversion conv;
    for (;; ++p) {
      const char c = *p;
      if (c == '-') {
        conv.left = true;
      } else if (c == '$') {
        conv.dollar = true;
      } else if (c == '_') {
        conv.minus = true;
      } else if (c == '.') {
        if (conv.width == kNotGiven) conv.width = 0;
      } else if (c == '*') {
        uint32_t value;
        // Only the low 16 bits count, as a signed number: an argument of 65535 is read as -1.
        if (!take_number(value)) return false;
        // A negative width is none; a negative precision is no limit.
        const int n = static_cast<int16_t>(value);
        if (conv.width == kNotGiven) {
          conv.width = std::max(n, 0);
        } else {
          conv.precision = n < 0 ? kNotGiven : n;
        }
      } else if (is_digit(static_cast<unsigned char>(c))) {
        // Only a leading zero selects zero fill: "%05d" sets it and then reads 05 as width 5,
        // while "%10d" keeps blanks.
        if (c == '0') conv.fill = '0';
        int n = 0;
        while (is_digit(static_cast<unsigned char>(*p))) {
          // Clamping at each digit keeps n * 10 + 9 well inside an int, however long the digit
          // string is.
          n = std::min(n * 10 + (*p - '0'), kLargestNumber);
          ++p;
        }
        // Back to the last digit, because the loop's own ++p moves on to the character after the
        // number.
        --p;
        conv.number(n);
      } else {
        break;
      }
    }
    // lay_out converts the width to an unsigned size, where -1 would become an enormous padding.
    if (conv.width == kNotGiven) conv.width = 0;

    char letter = *p;
    if (letter == '\0') return false;
    ++p;
    if (letter == 'l') {
      conv.is_long = true;
      const char next = *p;
      if (next == 'd' || next == 'u' || next == 'o' || next == 'x' || next == 'X') {
        letter = next;
        ++p;
      } else {
        // Any other letter after l: the number as ld, the letter as text.
        if (!number(conv, 'd')) return false;
        // The number is already out, but the format has ended; stepping on would carry p past the
        // terminator.
        if (next == '\0') return false;
        put_(next);
        ++p;
        return true;
      }
    }

    switch (letter) {
      case 'd':
      case 'u':
      case 'o':
      case 'x':
      case 'X':
        return number(conv, letter);
      case 'c': {
        uint32_t value;
        if (!take_number(value)) return false;
        const char ch = static_cast<char>(value & 0xFF);
        // A zero character counts as an empty field, so only its padding is output.
        lay_out({&ch, ch == '\0' ? 0u : 1u}, conv.width, conv.precision, conv.fill, conv.left);
        return true;
      }
      case 's': {
        if (next_ >= args_.size() || args_[next_].kind() != FormatArg::Kind::text) return false;
        const FormatArg& arg = args_[next_++];
        lay_out({arg.text(), arg.text_size()}, conv.width, conv.precision, conv.fill, conv.left);
        return true;
      }
      case 'z': {
        uint32_t ignored;
        return take_number(ignored);
      }
      // "%%" comes out here as a single "%". Width and flags have no effect on such a letter,
      // though a "*" before it has used up its argument.
      default:
        put_(letter);
        return true;
    }
  }

  bool number(const Conversion& conv, char letter) {
    uint32_t value;
    if (!take_number(value)) return false;
    // Cut to 16 bits before the sign is looked at: 65535 prints as -1 with d and as 65535 with u.
    if (!conv.is_long) value &= 0xFFFF;

    bool negative = false;
    uint32_t magnitude = value;
    if (letter == 'd') {
      const int32_t signed_value = conv.is_long ? static_cast<int32_t>(value)
                                                : static_cast<int16_t>(value);
      negative = signed_value < 0;
      // Negating in unsigned arithmetic also covers the most negative value.
      if (negative) magnitude = 0u - static_cast<uint32_t>(signed_value);
    }
    const uint32_t base = letter == 'o' ? 8 : (letter == 'x' || letter == 'X') ? 16 : 10;
    const char* digits = letter == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";

    NumberText text;
    // The test comes last so that zero still gives one digit.
    do {
      text.push(digits[magnitude % base]);
      magnitude /= base;
    } while (magnitude != 0);

    const bool minus_mark = negative || conv.minus;
    if (conv.fill == ' ' || conv.left) {
      // Pushed back to front, so the dollar ends up before the minus: -42 with "%$6d" gives two
      // blanks and then "$-42".
      if (minus_mark) text.push('-');
      if (conv.dollar) text.push('$');
      lay_out(text.field(), conv.width, conv.precision, conv.fill, conv.left);
      return true;
    }

    // Zero fill: the marks go out first and take their share of the field.
    int width = conv.width;
    int precision = conv.precision;
    // Each mark uses up one place of both width and precision. With "%$05.3d" and 1234, the dollar
    // leaves width 4 and precision 2, so the digits are cut to 12 and padded to "$0012", five
    // characters in all.
    auto mark = [&](char m) {
      if (precision == 0) return;  // no room left: dropped
      put_(m);
      if (width > 0) --width;
      if (precision > 0) --precision;
    };
    if (conv.dollar) mark('$');
    if (minus_mark) mark('-');
    lay_out(text.field(), width, precision, '0', false);
    return true;
  }

  void lay_out(Field field, int width, int precision, char fill, bool left) {
    // The text is cut before the padding is worked out, so the width still holds: "%5.2s" with
    // "hello" gives three blanks and "he".
    const std::size_t length = field.length(precision);
    const std::size_t padding =
        static_cast<std::size_t>(width) > length ? static_cast<std::size_t>(width) - length : 0;
    if (!left)
      for (std::size_t i = 0; i < padding; ++i) put_(fill);
    for (std::size_t i = 0; i < length; ++i) put_(field.data[i]);
    if (left)
      for (std::size_t i = 0; i < padding; ++i) put_(fill);
  }

  bool take_number(uint32_t& value) {
    // The argument is used up only when it exists and has the right kind.
    if (next_ >= args_.size() || args_[next_].kind() != FormatArg::Kind::number) return false;
    value = args_[next_++].number();
    return true;
  }

  // A reference, so the callable must outlive the engine; format_to holds it for the whole run.
  Put& put_;
  FormatArgs args_;
  std::size_t next_ = 0;
};

template <class Put>
void format_to(Put put, const char* format, FormatArgs args) {
  Engine<Put>(put, args).run(format);
}

}  // namespace

void screen_printf(const char* format, FormatArgs args) {
  format_to([](char c) { put_char(static_cast<unsigned char>(c)); }, format, args);
}

void stream_printf(std::FILE* destination, const char* format, FormatArgs args) {
  format_to([destination](char c) { put_char_to(static_cast<unsigned char>(c), destination); },
            format, args);
}

void string_printf(std::span<char> buffer, const char* format, FormatArgs args) {
  if (buffer.empty()) return;
  std::size_t used = 0;
  // Emptied before any argument is read, so no argument may point into this buffer. The
  // std::string overload has no such limit.
  buffer[0] = '\0';
  format_to(
      [&](char c) {
        // One place is kept for the terminator: a buffer of 4 takes 3 characters. Later ones are
        // dropped while the engine runs on to the end.
        if (used + 1 >= buffer.size()) return;
        buffer[used++] = c;
        buffer[used] = '\0';
      },
      format, args);
}

void string_printf(std::string& buffer, const char* format, FormatArgs args) {
  // Built aside: an argument may be a view of the buffer itself.
  std::string text;
  format_to([&](char c) { text.push_back(c); }, format, args);
  buffer = std::move(text);
}

}  // namespace kesmo
