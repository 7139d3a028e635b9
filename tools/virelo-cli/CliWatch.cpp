#include "tools/virelo-cli/CliWatch.h"

#include "tools/virelo-cli/CliOptions.h"

#include "platform/watchlink/WatchKitClient.h"
#include "platform/watchlink/WatchKitProtocol.h"

#include <cstdio>
#include <string>

namespace
{

constexpr double kReplyTimeoutSeconds = 10.0;

const char* const kUsage = "usage: virelo-cli watch REQUEST-JSON   e.g. virelo-cli watch '{\"command\":\"play\"}'\n";

/// The sentence for a failed request: the player's error codes and the connection's own.
std::string describeWatchError(const std::string& code)
{
    if (code == watchkit::kErrorTooManyRemotes)
        return "the player has too many remotes: it serves " + std::to_string(watchkit::kMaxRemotes) +
               " at most; close one and try again";
    if (code == "disconnected")
        return "the player closed the connection before it answered";
    if (code == "timeout")
        return "the player did not answer within " + std::to_string(static_cast<int>(kReplyTimeoutSeconds)) +
               " seconds";
    if (code == watchkit::kErrorMalformed)
        return "the player could not read the request";
    if (code == watchkit::kErrorTooLarge)
        return "the request is too large for the player (" + std::to_string(watchkit::kMaxMessageBytes) +
               " bytes at most)";
    if (code == watchkit::kErrorReplyTooLarge)
        return "the player carried out the request, but its reply was too large to send";
    if (code == watchkit::kErrorInternal)
        return "the player failed while handling the request";
    return "the player answered with the error '" + code + "'";
}

} // namespace

int runWatchCommand(int argc, char** argv)
{
    if (argc != 3) {
        std::fputs(kUsage, stderr);
        return kExitBadArguments;
    }
    std::string error;
    std::optional<platform::PropertyValue> request = watchkit::decodeJson(argv[2], &error);
    if (!request || request->dictionaryIf() == nullptr) {
        std::fprintf(stderr, "virelo-cli: the request is not a JSON object%s%s\n", error.empty() ? "" : ": ",
                     error.c_str());
        return kExitBadArguments;
    }
    watchkit::WatchKitClient client;
    if (!client.connect(&error)) {
        std::fprintf(stderr, "virelo-cli: no player serves the watch socket (%s)\n", error.c_str());
        return kExitWatchUnreachable;
    }
    const watchkit::WatchKitClient::Reply reply = client.sendRequest(*request->dictionaryIf(), kReplyTimeoutSeconds);
    if (!reply.ok) {
        std::fprintf(stderr, "virelo-cli: %s\n", describeWatchError(reply.error).c_str());
        return reply.error == "disconnected" || reply.error == "timeout" ? kExitWatchUnreachable : kExitWatchError;
    }
    std::printf("%s\n", watchkit::encodeJson(reply.body).c_str());
    return 0;
}
