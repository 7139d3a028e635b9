// The benchmarks run on the main thread with flush-to-zero and denormals-are-zero on, as the player's threads do.
// Set before main, for the whole run.
#include "engine/dsp/realtime/ScopedNoDenormals.h"

namespace
{
const ScopedNoDenormals kMainThreadNoDenormals;
} // namespace
