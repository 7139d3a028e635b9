/*
 * Finds and guards the place of the socket, reads the kernel's record of who is at the other end,
 * and opens client connections. The functions share no state and report failure by return value,
 * with the reason in an optional string. A descriptor passed in stays the caller's; one returned
 * by connectSeqPacket is the caller's to close.
 */
#include "platform/watchlink/WatchKitSocket.h"

#include "platform/foundation/AppFolders.h"
#include "platform/watchlink/WatchKitProtocol.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace watchkit
{

namespace
{

// Returns false whatever happens, so a caller can set the reason and its own result in one
// expression; a null error drops the reason.
bool failSocket(std::string* error, std::string reason)
{
    if (error != nullptr)
        *error = std::move(reason);
    return false;
}

std::optional<ucred> peerCredentials(int fd)
{
    struct ucred cred = {};
    socklen_t len = sizeof cred;
    // A shorter length would leave fields at their initial zero, and uid 0 would read as root, so
    // it counts as unknown.
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred)
        return std::nullopt;
    return cred;
}

} // namespace

std::filesystem::path defaultSocketPath()
{
    const std::filesystem::path folder = platform::AppFolders::runtime(true);
    return folder.empty() ? std::filesystem::path() : folder / kSocketName;
}

bool securePrivateFolder(const std::filesystem::path& folder, std::string* error)
{
    // Open the folder itself (never through a link) and judge the open descriptor, so that what is checked is
    // what gets narrowed.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return failSocket(error, "cannot open the socket folder " + folder.string() + ": " + std::strerror(errno));
    struct stat st = {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
    // Ownership is tested before the mode, so fchmod is reached only for our own folder. The mask
    // includes the setuid, setgid and sticky bits: 0755 and 01700 both become 0700.
    if (!ok) {
        failSocket(error, "the socket folder is not a directory");
    } else if (st.st_uid != ::getuid()) {
        ok = failSocket(error, "the socket folder belongs to another user");
    } else if ((st.st_mode & 07777) != 0700 && ::fchmod(fd, 0700) != 0) {
        ok = failSocket(error, std::string("cannot make the socket folder private: ") + std::strerror(errno));
    }
    ::close(fd);
    return ok;
}

std::optional<uid_t> peerUid(int fd)
{
    const std::optional<ucred> cred = peerCredentials(fd);
    return cred ? std::optional<uid_t>(cred->uid) : std::nullopt;
}

std::optional<pid_t> peerPid(int fd)
{
    const std::optional<ucred> cred = peerCredentials(fd);
    // 0: a process of another pid namespace.
    return cred && cred->pid > 0 ? std::optional<pid_t>(cred->pid) : std::nullopt;
}

bool peerHasUid(int fd, uid_t uid)
{
    const std::optional<uid_t> peer = peerUid(fd);
    // An unknown peer gives false, so a failed lookup never passes as a match.
    return peer && *peer == uid;
}

bool fitsSocketAddress(const std::filesystem::path& path)
{
    return !path.empty() && path.native().size() < sizeof(sockaddr_un::sun_path);
}

int connectSeqPacket(const std::filesystem::path& path, std::string* error)
{
    if (!fitsSocketAddress(path)) {
        failSocket(error, "socket path is empty or too long");
        return -1;
    }
    // Non-blocking from creation, so connect cannot sleep on a full backlog.
    const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        failSocket(error, std::string("socket: ") + std::strerror(errno));
        return -1;
    }
    sockaddr_un addr = {};
    addr.sun_family = AF_UNIX;
    // Copies no terminator: the zeroed addr supplies it, and the length check above leaves room
    // for it.
    std::memcpy(addr.sun_path, path.c_str(), path.native().size());
    // A Unix socket connects at once or fails; EAGAIN means the listener's backlog is full.
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
        // The reason is built before close, which may change errno.
        failSocket(error, "cannot connect to " + path.string() + ": " + std::strerror(errno));
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace watchkit
