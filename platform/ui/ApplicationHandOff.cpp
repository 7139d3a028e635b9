#include "platform/ui/ApplicationHandOff.h"

#include "platform/foundation/AppFolders.h"
#include "platform/watchlink/WatchKitClient.h"
#include "platform/watchlink/WatchKitSocket.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace platform::ui
{

namespace
{

constexpr const char* kCommand = "openFiles";
// A request's flag that asks for the window after its paths (sent with the last request of a hand-over).
constexpr const char* kRaise = "raise";
// Paths per request, so that a long list stays well inside the socket's message limit.
constexpr size_t kPathsPerRequest = 64;
// How long a start waits for a reply of the running instance: it answers once its launch is done and it has looked
// at the paths, and a reader may decode a long FLAC stream whole to find its length (an hour at 192 kHz takes
// seconds).
constexpr double kReplySeconds = 120.0;
// Pause between two tries while another process holds the lock without serving yet.
constexpr auto kRetryPause = std::chrono::milliseconds(20);

} // namespace

// ---- Instance lock ----

ApplicationHandOff::InstanceLock::~InstanceLock()
{
    release();
}

ApplicationHandOff::InstanceLock::InstanceLock(InstanceLock&& other) noexcept : fd(other.fd)
{
    other.fd = -1;
}

ApplicationHandOff::InstanceLock& ApplicationHandOff::InstanceLock::operator=(InstanceLock&& other) noexcept
{
    if (this != &other) {
        release();
        fd = other.fd;
        other.fd = -1;
    }
    return *this;
}

ApplicationHandOff::InstanceLock::Result
ApplicationHandOff::InstanceLock::tryLock(const std::filesystem::path& socketPath, std::string* error)
{
    if (isHeld())
        return Result::taken;
    const std::filesystem::path path = lockPathFor(socketPath);
    if (path.empty()) {
        if (error != nullptr)
            *error = "no socket path";
        return Result::unavailable;
    }
    if (!watchkit::securePrivateFolder(path.parent_path(), error))
        return Result::unavailable;
    // Close-on-exec: a program the player starts (a browser) must not keep the lock after the player ends.
    const int file = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (file < 0) {
        if (error != nullptr)
            *error = "cannot open " + path.string() + ": " + std::strerror(errno);
        return Result::unavailable;
    }
    if (::flock(file, LOCK_EX | LOCK_NB) != 0) {
        const int cause = errno;
        ::close(file);
        if (cause == EWOULDBLOCK)
            return Result::heldElsewhere;
        if (error != nullptr)
            *error = "cannot lock " + path.string() + ": " + std::strerror(cause);
        return Result::unavailable;
    }
    fd = file;
    return Result::taken;
}

void ApplicationHandOff::InstanceLock::release()
{
    if (fd < 0)
        return;
    ::flock(fd, LOCK_UN);
    ::close(fd);
    fd = -1;
}

// ---- Serving ----

ApplicationHandOff::ApplicationHandOff(OpenHandler handler, RaiseHandler raise)
    : server([handler = std::move(handler), raise = std::move(raise)](const watchkit::Dictionary& request,
                                                                      watchkit::WatchKitServer::Responder respond) {
          const auto command = request.find("command");
          const auto list = request.find("paths");
          if (command == request.end() || command->second.stringIf() == nullptr ||
              *command->second.stringIf() != kCommand || list == request.end() || list->second.arrayIf() == nullptr) {
              respond(watchkit::Dictionary{{"accepted", platform::PropertyValue(false)}});
              return;
          }
          std::vector<std::string> paths;
          for (const platform::PropertyValue& item : *list->second.arrayIf()) {
              // Only absolute paths without NUL characters are taken; anything else in the list is dropped.
              const std::string* path = item.stringIf();
              if (path != nullptr && !path->empty() && path->front() == '/' && path->find('\0') == std::string::npos)
                  paths.push_back(*path);
          }
          // The answer goes once the paths were looked at: it names those that could not be read.
          auto answer = [respond](std::vector<std::string> unreadable) {
              platform::PropertyValue::Array refused;
              for (std::string& path : unreadable)
                  refused.emplace_back(std::move(path));
              respond(watchkit::Dictionary{{"accepted", platform::PropertyValue(true)},
                                           {"unreadable", platform::PropertyValue(std::move(refused))}});
          };
          if (!paths.empty() && handler)
              handler(paths, std::move(answer));
          else
              answer({});
          if (const auto wanted = request.find(kRaise);
              wanted != request.end() && wanted->second.boolIf() != nullptr && *wanted->second.boolIf() && raise)
              raise();
      })
{
}

ApplicationHandOff::~ApplicationHandOff()
{
    stop();
}

std::filesystem::path ApplicationHandOff::defaultSocketPath()
{
    const std::filesystem::path folder = platform::AppFolders::runtime();
    return folder.empty() ? std::filesystem::path() : folder / "app.sock";
}

std::filesystem::path ApplicationHandOff::lockPathFor(const std::filesystem::path& socketPath)
{
    if (socketPath.empty())
        return {};
    std::filesystem::path lock = socketPath;
    lock.replace_extension(".lock");
    return lock;
}

bool ApplicationHandOff::serve(const std::filesystem::path& socketPath, std::string* error)
{
    return server.start(socketPath, error);
}

void ApplicationHandOff::stop()
{
    server.stop();
}

// ---- Handing over ----

ApplicationHandOff::Delivery ApplicationHandOff::deliver(const std::filesystem::path& socketPath,
                                                         const std::vector<std::string>& paths, bool raise)
{
    Delivery delivery;
    watchkit::WatchKitClient client;
    if (socketPath.empty() || !client.connect(socketPath, &delivery.error)) {
        delivery.outcome = Delivery::Outcome::noInstance;
        return delivery;
    }
    for (size_t first = 0; first < paths.size() || first == 0; first += kPathsPerRequest) {
        platform::PropertyValue::Array batch;
        std::vector<std::pair<std::string, std::string>> sent; // absolute path, path as given
        for (size_t i = first; i < paths.size() && i < first + kPathsPerRequest; ++i) {
            std::error_code ec;
            const std::filesystem::path absolute = std::filesystem::absolute(paths[i], ec);
            // A path that cannot be made absolute (an empty one) names nothing the player could open, and the
            // player takes absolute paths alone: it is not sent, and counts as one that could not be read.
            if (ec) {
                delivery.unreadable.push_back(paths[i]);
                continue;
            }
            std::string text = absolute.lexically_normal().string();
            sent.emplace_back(text, paths[i]);
            batch.emplace_back(std::move(text));
        }
        watchkit::Dictionary request;
        request["command"] = platform::PropertyValue(std::string(kCommand));
        request["paths"] = platform::PropertyValue(std::move(batch));
        if (raise && first + kPathsPerRequest >= paths.size())
            request[kRaise] = platform::PropertyValue(true);
        const watchkit::WatchKitClient::Reply reply = client.sendRequest(request, kReplySeconds);
        const platform::PropertyValue::Dictionary* body = reply.body.dictionaryIf();
        const auto accepted = body != nullptr ? body->find("accepted") : watchkit::Dictionary::const_iterator();
        if (!reply.ok || body == nullptr || accepted == body->end() || accepted->second.boolIf() == nullptr ||
            !*accepted->second.boolIf()) {
            delivery.outcome = Delivery::Outcome::failed;
            delivery.error = reply.ok ? "the running player refused the files" : reply.error;
            return delivery;
        }
        // The refused paths come back as they were sent; they are reported as the caller gave them.
        if (const auto refused = body->find("unreadable");
            refused != body->end() && refused->second.arrayIf() != nullptr) {
            for (const platform::PropertyValue& item : *refused->second.arrayIf()) {
                const std::string* text = item.stringIf();
                if (text == nullptr)
                    continue;
                for (const auto& [absolute, given] : sent)
                    if (absolute == *text) {
                        delivery.unreadable.push_back(given);
                        break;
                    }
            }
        }
        if (paths.empty())
            break;
    }
    delivery.outcome = Delivery::Outcome::delivered;
    delivery.error.clear();
    return delivery;
}

bool ApplicationHandOff::handToRunningInstance(const std::filesystem::path& socketPath,
                                               const std::vector<std::string>& paths, std::string* error)
{
    const Delivery delivery = deliver(socketPath, paths);
    if (error != nullptr)
        *error = delivery.error;
    return delivery.outcome == Delivery::Outcome::delivered;
}

ApplicationHandOff::Claim ApplicationHandOff::claimOrHandOver(const std::filesystem::path& socketPath,
                                                              const std::vector<std::string>& paths, double patience,
                                                              const PlayerCheck& check)
{
    Claim claim;
    // Why this process cannot be the player, asked once and only when it would become one.
    bool checked = false;
    std::string cannotPlay;
    const auto becomesPlayer = [&](std::string error) {
        if (!checked && check) {
            checked = true;
            cannotPlay = check();
        }
        if (!cannotPlay.empty()) {
            claim.lock.release();
            claim.role = Claim::Role::cannotPlay;
            claim.error = cannotPlay;
        } else {
            claim.role = Claim::Role::player;
            claim.error = std::move(error);
        }
        return std::move(claim);
    };
    if (socketPath.empty())
        return becomesPlayer("no private runtime folder: other instances cannot be found");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(patience);
    for (;;) {
        // A player that serves takes the paths. (Asked first, so that a server without the lock, a test's,
        // is found too.)
        claim.delivery = deliver(socketPath, paths, true);
        if (claim.delivery.outcome == Delivery::Outcome::delivered) {
            claim.role = Claim::Role::handedOver;
            return claim;
        }
        if (claim.delivery.outcome == Delivery::Outcome::failed) {
            claim.role = Claim::Role::failed;
            claim.error = claim.delivery.error;
            return claim;
        }
        // Nobody serves: whoever takes the lock is the player. The lock is taken atomically, so of two starts
        // at the same moment exactly one gets it; the other finds it held and waits for the player to serve.
        // A start that cannot be the player lets the lock go at once (a start beside it tries again shortly).
        std::string error;
        const InstanceLock::Result locked = claim.lock.tryLock(socketPath, &error);
        if (locked == InstanceLock::Result::taken)
            return becomesPlayer({});
        if (locked == InstanceLock::Result::unavailable) {
            // No lock can be had (an unsafe folder): other instances cannot be told apart, so this one plays.
            return becomesPlayer(error);
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            claim.role = Claim::Role::failed;
            claim.error = "a player holds " + lockPathFor(socketPath).string() + " but does not take the files";
            return claim;
        }
        std::this_thread::sleep_for(kRetryPause);
    }
}

} // namespace platform::ui
