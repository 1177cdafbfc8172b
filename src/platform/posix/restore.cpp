/*
 * Keeps a fixed table of callbacks that restore_all runs newest first, so that a signal handler
 * can walk it without allocating.
 */
#include "platform/posix/restore.h"

#include <array>
#include <atomic>

namespace kesmo::posix {
namespace {

struct Piece {
  RestoreFn fn = nullptr;
  void* context = nullptr;
};

std::array<Piece, 16> pieces;
std::atomic<int> piece_count{0};
std::atomic<bool> restored{false};

}  // namespace

bool add_restore(RestoreFn fn, void* context) {
  const int n = piece_count.load();
  if (n >= static_cast<int>(pieces.size())) return false;
  pieces[n] = {fn, context};
  piece_count.store(n + 1);  // published only once the entry is complete
  return true;
}

void restore_all(bool from_signal) {
  // The flag is set before the pieces run, so a signal arriving midway does not start them again.
  if (restored.exchange(true)) return;
  for (int i = piece_count.load() - 1; i >= 0; --i) pieces[i].fn(pieces[i].context, from_signal);
}

}  // namespace kesmo::posix
