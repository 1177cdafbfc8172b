// Whose mark a signal change belongs to. Kesmo's own marks and the
// operator's (a key, or the keyer's element) share the outputs; the
// operator's sounds at the sidetone's own pitch while Kesmo sends.
#pragma once

namespace kesmo {

enum class MarkSource { Sent, Keyed, KeyedApart };

}  // namespace kesmo
