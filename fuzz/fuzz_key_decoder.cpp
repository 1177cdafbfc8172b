// The terminal's key decoder. Whatever the bytes, it never waits for ever,
// and the keys never depend on how the bytes arrive: all at once, one by
// one, or in pieces (the first byte picks their size).
#include <cstdlib>
#include <span>
#include <vector>

#include "platform/term/key_decoder.h"

namespace {

using namespace kesmo::term;

// The keys of `bytes` arriving in pieces of `piece` bytes, each soon after
// the one before, then a pause.
std::vector<std::uint16_t> keys_in_pieces(std::span<const std::uint8_t> bytes, std::size_t piece) {
  std::vector<std::uint16_t> keys;
  std::vector<std::uint8_t> pending;
  auto take = [&](std::uint32_t since) {
    while (!pending.empty()) {
      const KeyParse p = decode_key(pending, since);
      if (p.used == 0) return;
      if (p.used > pending.size()) std::abort();
      if (p.code) keys.push_back(p.code);
      pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(p.used));
    }
  };
  for (std::size_t at = 0; at < bytes.size(); at += piece) {
    const std::size_t n = std::min(piece, bytes.size() - at);
    pending.insert(pending.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at),
                   bytes.begin() + static_cast<std::ptrdiff_t>(at + n));
    take(0);
  }
  take(ESC_DELAY);
  if (!pending.empty()) std::abort();  // bytes waited for after the pause
  return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t piece = 1 + data[0] % 7;
  const std::span<const std::uint8_t> bytes(data + 1, size - 1);
  const auto whole = keys_in_pieces(bytes, bytes.size() + 1);
  if (keys_in_pieces(bytes, 1) != whole) std::abort();
  if (keys_in_pieces(bytes, piece) != whole) std::abort();
  return 0;
}
