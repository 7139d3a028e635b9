// Replacement global allocation functions that count, per thread, while an alloccount::Scope is open.
#include "tests/engine/dsp/AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace
{
// Depth of open scopes on this thread, so nested scopes keep counting until the outermost one
// closes.
thread_local int scopes = 0;
// Never reset: a scope reports the growth since its start, so an inner scope's allocations also
// show in the outer one.
thread_local size_t allocations = 0;

void* allocate(std::size_t size)
{
    if (scopes > 0)
        ++allocations;
    // malloc(0) may return null, which would be taken for exhaustion here, so an empty request
    // asks for one byte.
    if (void* p = std::malloc(size != 0 ? size : 1))
        return p;
    throw std::bad_alloc();
}

void* allocateAligned(std::size_t size, std::align_val_t alignment)
{
    if (scopes > 0)
        ++allocations;
    const auto a = static_cast<std::size_t>(alignment);
    // Rounds up to a multiple of the alignment for aligned_alloc: 100 bytes at 64 become 128. Zero
    // stays 0 and is replaced by one alignment unit below.
    const std::size_t rounded = (size + a - 1) / a * a;
    if (void* p = std::aligned_alloc(a, rounded != 0 ? rounded : a))
        return p;
    throw std::bad_alloc();
}
} // namespace

alloccount::Scope::Scope() : start(allocations)
{
    ++scopes;
}

alloccount::Scope::~Scope()
{
    // Must run on the thread that opened the scope, as the depth is thread-local.
    --scopes;
}

size_t alloccount::Scope::count() const
{
    return allocations - start;
}

void* operator new(std::size_t size)
{
    return allocate(size);
}
void* operator new[](std::size_t size)
{
    return allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        // A failed request is counted too, because the counter rises before malloc is tried.
        return allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new(std::size_t size, std::align_val_t alignment)
{
    return allocateAligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment)
{
    return allocateAligned(size, alignment);
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept
{
    // aligned_alloc memory goes back through plain free, so the alignment is not needed.
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept
{
    std::free(p);
}
