/*
 * Reads the platform's clock afresh on each call.
 */
#include "base/fine_time.h"

namespace kesmo {

FineTime fine_time_now() { return platform::clock().now(); }

}  // namespace kesmo
