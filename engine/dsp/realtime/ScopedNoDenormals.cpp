#include "engine/dsp/realtime/ScopedNoDenormals.h"

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
namespace
{
constexpr unsigned kFlushToZero = 0x8000;      // MXCSR.FTZ
constexpr unsigned kDenormalsAreZero = 0x0040; // MXCSR.DAZ
uint64_t readMode()
{
    return _mm_getcsr();
}
void writeMode(uint64_t mode)
{
    _mm_setcsr(static_cast<unsigned>(mode));
}
constexpr uint64_t kBits = kFlushToZero | kDenormalsAreZero;
} // namespace
#elif defined(__aarch64__)
namespace
{
uint64_t readMode()
{
    uint64_t fpcr;
    asm volatile("mrs %0, fpcr" : "=r"(fpcr));
    return fpcr;
}
void writeMode(uint64_t mode)
{
    asm volatile("msr fpcr, %0" : : "r"(mode));
}
constexpr uint64_t kBits = uint64_t{1} << 24; // FPCR.FZ: inputs and results
} // namespace
#else
namespace
{
uint64_t readMode()
{
    return 0;
}
void writeMode(uint64_t) {}
constexpr uint64_t kBits = 0;
} // namespace
#endif

ScopedNoDenormals::ScopedNoDenormals() noexcept : saved(readMode())
{
    writeMode(saved | kBits);
}

ScopedNoDenormals::~ScopedNoDenormals() noexcept
{
    writeMode(saved);
}

bool ScopedNoDenormals::isActive() noexcept
{
    return kBits != 0 && (readMode() & kBits) == kBits;
}
