/*
 * Builds the literal in one pass: stretches that need no escape are appended whole, and each byte
 * that needs one is replaced on the way.
 */
#include "platform/foundation/JsonString.h"

namespace platform
{

void appendJsonString(std::string& out, std::string_view text, JsonSolidus solidus)
{
    static constexpr char hex[] = "0123456789abcdef";
    const bool escapeSolidus = solidus == JsonSolidus::Escaped;
    out.push_back('"');
    size_t plainStart = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        // As a signed char, a UTF-8 byte of 0x80 or above would be negative and wrongly count as a
        // control character.
        const auto byte = static_cast<unsigned char>(text[i]);
        const bool plain =
            byte >= 0x20 && byte != 0x7F && byte != '"' && byte != '\\' && !(escapeSolidus && byte == '/');
        if (plain)
            continue;
        // Bytes that need no escape are copied in runs.
        out.append(text.data() + plainStart, i - plainStart);
        plainStart = i + 1;
        switch (byte) {
        case '"':
            out.append("\\\"");
            break;
        case '\\':
            out.append("\\\\");
            break;
        case '/':
            out.append("\\/");
            break;
        case '\b':
            out.append("\\b");
            break;
        case '\f':
            out.append("\\f");
            break;
        case '\n':
            out.append("\\n");
            break;
        case '\r':
            out.append("\\r");
            break;
        case '\t':
            out.append("\\t");
            break;
        default:
            out.append("\\u00");
            out.push_back(hex[byte >> 4]);
            out.push_back(hex[byte & 0x0F]);
        }
    }
    // The run after the last escape, which is the whole text when nothing was escaped.
    out.append(text.data() + plainStart, text.size() - plainStart);
    out.push_back('"');
}

} // namespace platform
