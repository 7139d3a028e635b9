#pragma once
// The wire form of the watch remote's messages: one JSON object per packet of a Unix SOCK_SEQPACKET socket.
//   request  {"type":"request","id":N,"body":{"command":"...", ...}}        remote -> player
//   reply    {"type":"reply","id":N,"body":{...} | null}                    player -> remote, one per request
//   error    {"type":"error","id":N | null,"error":"<code>"}                player -> remote, in place of a reply
//   event    {"type":"event","name":"<name>"}                               player -> remote, name only
// Values map onto PropertyValue: JSON true/false are bools, numbers without fraction or exponent that fit in 64
// bits are integers, other numbers reals, and data (the artwork) travels as a base64 string. docs/watch-protocol.md
// describes the protocol for the remote's authors.
#include "platform/foundation/PropertyValue.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace watchkit
{

using Dictionary = platform::PropertyValue::Dictionary;

/// Largest message, in bytes, in either direction; larger ones are refused.
inline constexpr size_t kMaxMessageBytes = 64 * 1024;
/// Most remotes connected at once.
inline constexpr size_t kMaxRemotes = 8;
/// Request identifiers are integers from 0 to 2^53 - 1 (exact in every JSON reader).
inline constexpr int64_t kMaxRequestId = (int64_t{1} << 53) - 1;
/// The socket's file name in the runtime folder.
inline constexpr const char* kSocketName = "watch.sock";

// Error codes of error messages.
inline constexpr const char* kErrorMalformed = "malformed-message";
inline constexpr const char* kErrorTooLarge = "message-too-large";
inline constexpr const char* kErrorTooManyRemotes = "too-many-remotes";
inline constexpr const char* kErrorReplyTooLarge = "reply-too-large";
inline constexpr const char* kErrorInternal = "internal-error";

enum class MessageType { Request, Reply, Error, Event };

struct WatchMessage {
    MessageType type = MessageType::Request;
    /// Requests, replies and errors; absent in an error that answers no known request, and in events.
    std::optional<int64_t> id;
    /// Request: a dictionary. Reply: a dictionary, or null for a null reply.
    platform::PropertyValue body;
    /// Error: the code.
    std::string error;
    /// Event: the notification's name.
    std::string name;

    static WatchMessage request(int64_t id, Dictionary body);
    static WatchMessage reply(int64_t id, std::optional<Dictionary> body);
    static WatchMessage failure(std::optional<int64_t> id, std::string code);
    static WatchMessage event(std::string name);
};

/// The JSON text of a message (compact, UTF-8).
std::string encodeMessage(const WatchMessage& message);

/// Reads one message strictly: a JSON object with a known "type", an "id" in range where the type needs one, a
/// dictionary "body" for a request, a dictionary or null for a reply, a string "error" or "name". Unknown keys
/// are ignored. On failure returns nullopt, with a short reason in `error` and, when the text was an object
/// whose "id" was a valid identifier, that identifier in `idHint`.
std::optional<WatchMessage> decodeMessage(std::string_view text, std::string* error = nullptr,
                                          std::optional<int64_t>* idHint = nullptr);

/// Plain JSON of a value (data as base64, non-finite reals as null).
std::string encodeJson(const platform::PropertyValue& value);
/// Reads plain JSON (the whole text, white space around allowed); nullopt when it is not JSON or a number
/// does not fit in a double.
std::optional<platform::PropertyValue> decodeJson(std::string_view text, std::string* error = nullptr);

} // namespace watchkit
