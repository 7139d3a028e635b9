/*
 * Wraps a pthread mutex created as recursive, so a method holding the lock can call others that
 * take it, as CBinaryFile64::seekRelative does with tell and seek.
 */
#include "engine/foundation/file/CCriticalSection.h"

CCriticalSection::CCriticalSection()
{
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&mutex, &attr);
    pthread_mutexattr_destroy(&attr);
}

CCriticalSection::~CCriticalSection()
{
    pthread_mutex_destroy(&mutex);
}

void CCriticalSection::enter()
{
    pthread_mutex_lock(&mutex);
}

void CCriticalSection::leave()
{
    pthread_mutex_unlock(&mutex);
}
