/*
 * Move-only, so one object at a time is responsible for the close; a negative number means that
 * nothing is held.
 */
#pragma once
// Owns a POSIX file descriptor and closes it when it goes.
#include <unistd.h>
#include <utility>

namespace platform
{

class FileDescriptor
{
public:
    explicit FileDescriptor(int fd = -1) : fd(fd) {}
    ~FileDescriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    // The source is emptied, or both destructors would close the same number.
    FileDescriptor(FileDescriptor&& other) noexcept : fd(other.fd) { other.fd = -1; }
    FileDescriptor& operator=(FileDescriptor&& other) noexcept
    {
        // The previous descriptor passes to `other` and is closed when that object is destroyed,
        // not here.
        std::swap(fd, other.fd);
        return *this;
    }
    int get() const { return fd; }
    bool valid() const { return fd >= 0; }

private:
    int fd;
};

} // namespace platform
