#pragma once
// Counts the allocations (operator new in every form) made by the calling thread while a scope lives. The test
// program of this folder replaces the global allocation functions for that purpose (AllocationCounter.cpp).
#include <cstddef>

namespace alloccount
{
class Scope
{
public:
    Scope();
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

    /// Allocations on this thread since the scope began.
    size_t count() const;

private:
    size_t start;
};
} // namespace alloccount
