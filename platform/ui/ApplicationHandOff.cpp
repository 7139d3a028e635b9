#include "platform/ui/ApplicationHandOff.h"

#include "platform/foundation/AppFolders.h"
#include "platform/watchkit/WatchKitClient.h"

#include <system_error>

namespace platform::ui
{

namespace
{

constexpr const char* kCommand = "openFiles";
// Paths per request, so that a long list stays well inside the socket's message limit.
constexpr size_t kPathsPerRequest = 64;

} // namespace

ApplicationHandOff::ApplicationHandOff(OpenHandler handler)
    : server([handler = std::move(handler)](const watchkit::Dictionary& request)
                 -> std::optional<watchkit::Dictionary> {
          watchkit::Dictionary reply;
          const auto command = request.find("command");
          const auto list = request.find("paths");
          if (command == request.end() || command->second.stringIf() == nullptr ||
              *command->second.stringIf() != kCommand || list == request.end() ||
              list->second.arrayIf() == nullptr) {
              reply["accepted"] = platform::PropertyValue(false);
              return reply;
          }
          std::vector<std::string> paths;
          for (const platform::PropertyValue& item : *list->second.arrayIf()) {
              // Only absolute paths without NUL characters are taken; anything else in the list is dropped.
              const std::string* path = item.stringIf();
              if (path != nullptr && !path->empty() && path->front() == '/' &&
                  path->find('\0') == std::string::npos)
                  paths.push_back(*path);
          }
          if (!paths.empty() && handler)
              handler(paths);
          reply["accepted"] = platform::PropertyValue(true);
          return reply;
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

bool ApplicationHandOff::serve(const std::filesystem::path& socketPath, std::string* error)
{
    return server.start(socketPath, error);
}

void ApplicationHandOff::stop()
{
    server.stop();
}

bool ApplicationHandOff::handToRunningInstance(const std::filesystem::path& socketPath,
                                               const std::vector<std::string>& paths, std::string* error)
{
    watchkit::WatchKitClient client;
    if (socketPath.empty() || !client.connect(socketPath, error))
        return false;
    for (size_t first = 0; first < paths.size() || first == 0; first += kPathsPerRequest) {
        platform::PropertyValue::Array batch;
        for (size_t i = first; i < paths.size() && i < first + kPathsPerRequest; ++i) {
            std::error_code ec;
            const std::filesystem::path absolute = std::filesystem::absolute(paths[i], ec);
            batch.emplace_back((ec ? std::filesystem::path(paths[i]) : absolute).lexically_normal().string());
        }
        watchkit::Dictionary request;
        request["command"] = platform::PropertyValue(std::string(kCommand));
        request["paths"] = platform::PropertyValue(std::move(batch));
        const watchkit::WatchKitClient::Reply reply = client.sendRequest(request, 10.0);
        const platform::PropertyValue::Dictionary* body = reply.body.dictionaryIf();
        const auto accepted = body != nullptr ? body->find("accepted") : watchkit::Dictionary::const_iterator();
        if (!reply.ok || body == nullptr || accepted == body->end() || accepted->second.boolIf() == nullptr ||
            !*accepted->second.boolIf()) {
            if (error != nullptr)
                *error = reply.ok ? "the running player refused the files" : reply.error;
            return false;
        }
        if (paths.empty())
            break;
    }
    return true;
}

} // namespace platform::ui
