/*
 * Turns messages into JSON text and back, in two layers. encodeMessage and decodeMessage handle
 * the message's fields and their rules; below them encodeJson and decodeJson convert whole values,
 * using toPicoValue and fromPicoValue to step through nested arrays and dictionaries. Encoding
 * writes what it is given, while decoding checks the fields its message type needs and refuses the
 * message if one is wrong. The functions share no state, and a decoder writes a reason to `error`
 * only when it fails.
 */
#include "platform/watchlink/WatchKitProtocol.h"

#include <picojson.h>

#include <cmath>
#include <exception>

namespace watchkit
{

using platform::PropertyValue;

namespace
{

picojson::value toPicoValue(const PropertyValue& v)
{
    switch (v.type()) {
    case PropertyValue::Type::Null:
        return picojson::value();
    case PropertyValue::Type::Bool:
        return picojson::value(*v.boolIf());
    case PropertyValue::Type::Integer:
        return picojson::value(*v.integerIf());
    case PropertyValue::Type::Real:
        // JSON has no infinity or NaN, and picojson throws when a value is made from one, so they
        // become null here.
        return std::isfinite(*v.realIf()) ? picojson::value(*v.realIf()) : picojson::value();
    case PropertyValue::Type::String:
        return picojson::value(*v.stringIf());
    case PropertyValue::Type::Data:
        // One-way: fromPicoValue returns this text as a string, and the receiver has to know that
        // it holds base64.
        return picojson::value(platform::encodeBase64(*v.dataIf()));
    case PropertyValue::Type::Array: {
        picojson::array out;
        out.reserve(v.arrayIf()->size());
        for (const PropertyValue& item : *v.arrayIf())
            out.push_back(toPicoValue(item));
        return picojson::value(std::move(out));
    }
    case PropertyValue::Type::Dictionary: {
        picojson::object out;
        for (const auto& [key, item] : *v.dictionaryIf())
            out.emplace(key, toPicoValue(item));
        return picojson::value(std::move(out));
    }
    }
    return picojson::value();
}

PropertyValue fromPicoValue(const picojson::value& v)
{
    if (v.is<bool>())
        return PropertyValue(v.get<bool>());
    // Must come before the double test, because picojson also answers true to is<double>() for an
    // integer; the other way round, ids would become reals and readId would refuse them.
    if (v.is<int64_t>())
        return PropertyValue(static_cast<long long>(v.get<int64_t>()));
    if (v.is<double>())
        return PropertyValue(v.get<double>());
    if (v.is<std::string>())
        return PropertyValue(v.get<std::string>());
    if (v.is<picojson::array>()) {
        PropertyValue::Array out;
        out.reserve(v.get<picojson::array>().size());
        for (const picojson::value& item : v.get<picojson::array>())
            out.push_back(fromPicoValue(item));
        return PropertyValue(std::move(out));
    }
    if (v.is<picojson::object>()) {
        PropertyValue::Dictionary out;
        for (const auto& [key, item] : v.get<picojson::object>())
            out.emplace(key, fromPicoValue(item));
        return PropertyValue(std::move(out));
    }
    // JSON null matches none of the tests above and ends up here.
    return PropertyValue();
}

const char* typeName(MessageType type)
{
    switch (type) {
    case MessageType::Request:
        return "request";
    case MessageType::Reply:
        return "reply";
    case MessageType::Error:
        return "error";
    case MessageType::Event:
        return "event";
    }
    return "";
}

std::optional<MessageType> typeFromName(const std::string& name)
{
    // Compares with typeName's own results, so each spelling stands in one place; a new type has
    // to be added to this list as well, or decodeMessage will refuse it.
    for (MessageType t : {MessageType::Request, MessageType::Reply, MessageType::Error, MessageType::Event})
        if (name == typeName(t))
            return t;
    return std::nullopt;
}

/// A valid request identifier, else nullopt.
std::optional<int64_t> readId(const PropertyValue* v)
{
    if (v == nullptr || v->integerIf() == nullptr)
        return std::nullopt;
    // From 0 to 9007199254740991 is accepted; -1 and 9007199254740992 are not. An id written as
    // 1.0 was read as a real and has already been refused above.
    const int64_t id = *v->integerIf();
    if (id < 0 || id > kMaxRequestId)
        return std::nullopt;
    return id;
}

bool fail(std::string* error, const char* reason)
{
    if (error != nullptr)
        *error = reason;
    return false;
}

} // namespace

WatchMessage WatchMessage::request(int64_t id, Dictionary body)
{
    WatchMessage m;
    m.type = MessageType::Request;
    m.id = id;
    m.body = PropertyValue(std::move(body));
    return m;
}

WatchMessage WatchMessage::reply(int64_t id, std::optional<Dictionary> body)
{
    WatchMessage m;
    m.type = MessageType::Reply;
    m.id = id;
    // Without a body, m.body keeps its null value, which encodeMessage writes as "body":null.
    if (body)
        m.body = PropertyValue(std::move(*body));
    return m;
}

WatchMessage WatchMessage::failure(std::optional<int64_t> id, std::string code)
{
    WatchMessage m;
    m.type = MessageType::Error;
    m.id = id;
    m.error = std::move(code);
    return m;
}

WatchMessage WatchMessage::event(std::string name)
{
    WatchMessage m;
    m.type = MessageType::Event;
    m.name = std::move(name);
    return m;
}

std::string encodeJson(const PropertyValue& value)
{
    return toPicoValue(value).serialize();
}

std::optional<PropertyValue> decodeJson(std::string_view text, std::string* error)
{
    try {
        picojson::value parsed;
        std::string err;
        const char* end = text.data() + text.size();
        // The parser stops after the first complete value and leaves the rest unread, so the text
        // behind it is checked separately: for "{} x" the loop below skips the space, and the x
        // makes the whole text invalid.
        const char* stop = picojson::parse(parsed, text.data(), end, &err);
        if (!err.empty()) {
            fail(error, "not JSON");
            return std::nullopt;
        }
        while (stop != end && (*stop == ' ' || *stop == '\t' || *stop == '\n' || *stop == '\r'))
            ++stop;
        if (stop != end) {
            fail(error, "text after the JSON value");
            return std::nullopt;
        }
        return fromPicoValue(parsed);
    } catch (const std::exception&) {
        // picojson refuses numbers that do not fit in a double by throwing.
        fail(error, "number out of range");
        return std::nullopt;
    }
}

std::string encodeMessage(const WatchMessage& message)
{
    PropertyValue::Dictionary out;
    out.emplace("type", typeName(message.type));
    switch (message.type) {
    case MessageType::Request:
    case MessageType::Reply:
        // A missing id is written as null rather than left out. decodeMessage refuses that in a
        // request or reply but accepts it in an error.
        out.emplace("id", message.id ? PropertyValue(static_cast<long long>(*message.id)) : PropertyValue());
        out.emplace("body", message.body);
        break;
    case MessageType::Error:
        out.emplace("id", message.id ? PropertyValue(static_cast<long long>(*message.id)) : PropertyValue());
        out.emplace("error", message.error);
        break;
    case MessageType::Event:
        out.emplace("name", message.name);
        break;
    }
    return encodeJson(PropertyValue(std::move(out)));
}

std::optional<WatchMessage> decodeMessage(std::string_view text, std::string* error, std::optional<int64_t>* idHint)
{
    // Cleared before parsing, so an early failure cannot leave the caller with an id from a
    // previous message.
    if (idHint != nullptr)
        idHint->reset();
    std::optional<PropertyValue> parsed = decodeJson(text, error);
    if (!parsed)
        return std::nullopt;
    const PropertyValue::Dictionary* object = parsed->dictionaryIf();
    if (object == nullptr) {
        fail(error, "not an object");
        return std::nullopt;
    }
    const PropertyValue* idValue = parsed->find("id");
    const std::optional<int64_t> id = readId(idValue);
    // Set before the type and body are checked, so the server can address its error to the right
    // request: {"type":"x","id":7} is refused, yet the hint is 7.
    if (idHint != nullptr)
        *idHint = id;

    const PropertyValue* typeValue = parsed->find("type");
    const std::optional<MessageType> type =
        typeValue != nullptr && typeValue->stringIf() != nullptr ? typeFromName(*typeValue->stringIf()) : std::nullopt;
    if (!type) {
        fail(error, "unknown type");
        return std::nullopt;
    }
    WatchMessage m;
    m.type = *type;
    const PropertyValue* body = parsed->find("body");
    switch (*type) {
    case MessageType::Request:
        // The id is judged first, so a request with both a bad id and a bad body reports "bad id".
        if (!id || body == nullptr || body->dictionaryIf() == nullptr) {
            fail(error, !id ? "bad id" : "body is not an object");
            return std::nullopt;
        }
        m.id = id;
        m.body = *body;
        break;
    case MessageType::Reply:
        // The body must be present even when it is null: a reply without the key is refused.
        if (!id || body == nullptr || (body->dictionaryIf() == nullptr && !body->isNull())) {
            fail(error, !id ? "bad id" : "body is neither an object nor null");
            return std::nullopt;
        }
        m.id = id;
        m.body = *body;
        break;
    case MessageType::Error: {
        const PropertyValue* code = parsed->find("error");
        // A missing or null id is fine here and leaves m.id empty, but one that is present and
        // invalid, such as "abc" or -1, spoils the message.
        if ((idValue != nullptr && !idValue->isNull() && !id) || code == nullptr || code->stringIf() == nullptr) {
            fail(error, "bad error message");
            return std::nullopt;
        }
        m.id = id;
        m.error = *code->stringIf();
        break;
    }
    case MessageType::Event: {
        const PropertyValue* name = parsed->find("name");
        if (name == nullptr || name->stringIf() == nullptr) {
            fail(error, "event without a name");
            return std::nullopt;
        }
        m.name = *name->stringIf();
        break;
    }
    }
    return m;
}

} // namespace watchkit
