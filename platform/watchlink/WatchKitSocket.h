#pragma once
// Socket plumbing shared by the watch bridge's server and its remotes: where the socket lives, the private
// folder around it, and who is at the other end.
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>

namespace watchkit
{

/// $XDG_RUNTIME_DIR/virelo/watch.sock (the runtime folder as platform::AppFolders gives it, created); empty when
/// no safe runtime folder exists.
std::filesystem::path defaultSocketPath();

/// Makes sure the folder is a real directory (not a link) owned by this user with mode 0700, narrowing the mode
/// of a folder of ours that is wider. False, with a reason, for anything else.
bool securePrivateFolder(const std::filesystem::path& folder, std::string* error = nullptr);

/// The user id of the process at the other end of a connected Unix socket (SO_PEERCRED); nullopt when unknown.
std::optional<uid_t> peerUid(int fd);

/// True when the peer's user id is known and equals `uid`.
bool peerHasUid(int fd, uid_t uid);

/// The process at the other end of a connected Unix socket (SO_PEERCRED): for a connection to a listening socket,
/// the process that made it listen. nullopt when unknown, or not visible from this process's pid namespace.
std::optional<pid_t> peerPid(int fd);

/// A sockaddr_un path fits (sun_path holds at most 107 bytes and the terminator).
bool fitsSocketAddress(const std::filesystem::path& path);

/// Connects a non-blocking, close-on-exec SOCK_SEQPACKET socket to the path; -1 with a reason on failure.
int connectSeqPacket(const std::filesystem::path& path, std::string* error = nullptr);

} // namespace watchkit
