#pragma once
// JSON string literals, written the one way every JSON this program writes them (the library cache, the outbox,
// the command-line player's lines): quotation mark and backslash escaped, the short forms for backspace, form
// feed, line feed, carriage return and tab, every other control character and DEL as \u00XX, and every other
// byte (UTF-8 included) as it is.
#include <string>
#include <string_view>

namespace platform
{

enum class JsonSolidus {
    AsIs,    ///< "/" written as it is
    Escaped, ///< "/" written as "\/" (the library cache's stored form)
};

/// Appends the text as a JSON string literal, quotation marks included.
void appendJsonString(std::string& out, std::string_view text, JsonSolidus solidus = JsonSolidus::AsIs);

} // namespace platform
