#include "tests/support/DroppingDisplay.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdint>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace testsupport
{

namespace
{

// Waits up to 10 s for `fd` to have something to read (or to be closed); false on the stop or the time running out.
bool readable(int fd, int stop)
{
    pollfd waits[2] = {{fd, POLLIN, 0}, {stop, POLLIN, 0}};
    for (;;) {
        const int ready = ::poll(waits, 2, 10000);
        if (ready < 0 && errno == EINTR)
            continue;
        return ready > 0 && (waits[1].revents & POLLIN) == 0;
    }
}

// Reads exactly `count` bytes into `bytes` (appended).
bool readExactly(int fd, int stop, size_t count, std::vector<uint8_t>& bytes)
{
    const size_t start = bytes.size();
    bytes.resize(start + count);
    size_t done = 0;
    while (done < count) {
        if (!readable(fd, stop))
            return false;
        const ssize_t n = ::read(fd, bytes.data() + start + done, count - done);
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

bool writeAll(int fd, const std::vector<uint8_t>& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// A 16-bit number of the connection set-up, in the byte order the client chose ('l' little, 'B' big end first).
unsigned card16(const std::vector<uint8_t>& bytes, size_t at, bool littleEndian)
{
    return littleEndian ? bytes[at] | (bytes[at + 1] << 8) : (bytes[at] << 8) | bytes[at + 1];
}

size_t padded(size_t length)
{
    return (length + 3) & ~size_t{3};
}

} // namespace

DroppingDisplay::DroppingDisplay(const std::string& serverDisplay)
{
    const size_t colon = serverDisplay.rfind(':');
    if (colon == std::string::npos)
        return;
    std::string number = serverDisplay.substr(colon + 1);
    number = number.substr(0, number.find('.'));
    server = "/tmp/.X11-unix/X" + number;
    stop = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (stop < 0 || listener < 0)
        return;
    const int yes = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    // The first free display number from 100 on (servers the tests start use the low ones, on local sockets only).
    for (int display = 100; display < 1000; ++display) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(6000 + display));
        if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            ::listen(listener, 8) == 0) {
            name = "127.0.0.1:" + std::to_string(display);
            break;
        }
    }
    if (name.empty())
        return;
    serving = std::thread([this] { serve(); });
}

DroppingDisplay::~DroppingDisplay()
{
    if (serving.joinable()) {
        [[maybe_unused]] const int written = ::eventfd_write(stop, 1);
        serving.join();
    }
    if (listener >= 0)
        ::close(listener);
    if (stop >= 0)
        ::close(stop);
}

void DroppingDisplay::serve()
{
    for (;;) {
        pollfd waits[2] = {{listener, POLLIN, 0}, {stop, POLLIN, 0}};
        if (::poll(waits, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if ((waits[1].revents & POLLIN) != 0)
            return;
        const int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        handOnUntilSetUpAnswered(client);
        ::close(client);
        ++droppedConnections;
    }
}

void DroppingDisplay::handOnUntilSetUpAnswered(int client)
{
    const int upstream = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (upstream < 0)
        return;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    server.copy(address.sun_path, sizeof address.sun_path - 1);
    std::vector<uint8_t> request, answer;
    // The client's set-up: 12 bytes (its byte order first), then the authorisation's name and data, each padded to
    // four bytes; the server's answer: 8 bytes, then as many more four-byte units as they say.
    if (::connect(upstream, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        readExactly(client, stop, 12, request)) {
        const bool little = request[0] == 'l';
        const size_t rest = padded(card16(request, 6, little)) + padded(card16(request, 8, little));
        if (readExactly(client, stop, rest, request) && writeAll(upstream, request) &&
            readExactly(upstream, stop, 8, answer) &&
            readExactly(upstream, stop, 4 * size_t{card16(answer, 6, little)}, answer))
            writeAll(client, answer);
    }
    ::close(upstream);
}

} // namespace testsupport
