#pragma once
// The recursive mutex of the audio layer: the same thread may enter again.
#include <pthread.h>

class CCriticalSection
{
public:
    CCriticalSection();
    virtual ~CCriticalSection();
    CCriticalSection(const CCriticalSection&) = delete;
    CCriticalSection& operator=(const CCriticalSection&) = delete;

    void enter();
    void leave();

private:
    pthread_mutex_t mutex;
};

/// Enters a critical section for the lifetime of the object.
class CScopedCriticalSection
{
public:
    explicit CScopedCriticalSection(CCriticalSection& cs) : section(cs) { section.enter(); }
    ~CScopedCriticalSection() { section.leave(); }
    CScopedCriticalSection(const CScopedCriticalSection&) = delete;
    CScopedCriticalSection& operator=(const CScopedCriticalSection&) = delete;

private:
    CCriticalSection& section;
};
