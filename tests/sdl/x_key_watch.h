// When the X server itself saw a key go down and up: what a test keyed
// through xte really was, whatever a busy machine did to xte's timing.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace kesmo::test {

class KeyWatch {
 public:
  // Watches the key of `keysym` ("Shift_R") on every keyboard of `display`.
  KeyWatch(const std::string& display, const std::string& keysym);
  ~KeyWatch();
  KeyWatch(const KeyWatch&) = delete;
  KeyWatch& operator=(const KeyWatch&) = delete;

  // False when the server has no XInput 2: nothing can be told then.
  bool ok() const;

  // The key's presses and releases since the last call, in the server's
  // milliseconds, in order.
  std::vector<unsigned long> edges();

 private:
  struct X;
  std::unique_ptr<X> x_;
};

}  // namespace kesmo::test
