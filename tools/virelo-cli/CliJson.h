/*
 * Grows the object as a string: add() lets field() write comma, key and colon, then appends the
 * value, and text() returns a closed copy, so more fields may follow.
 */
#pragma once
// One JSON object on one line, built field by field (texts escaped, numbers as JSON numbers).
#include "platform/foundation/JsonString.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

class CliJsonObject
{
public:
    void add(const char* key, const std::string& value)
    {
        field(key);
        quote(value);
    }
    void add(const char* key, int64_t value) { field(key) += std::to_string(value); }
    void add(const char* key, uint64_t value) { field(key) += std::to_string(value); }
    void add(const char* key, double value)
    {
        char text[40];
        // JSON has no NaN or infinity, so these become 0; 17 digits bring a double back exactly.
        std::snprintf(text, sizeof text, "%.17g", std::isfinite(value) ? value : 0.0);
        field(key) += text;
    }
    std::string text() const { return body + "}"; }

private:
    std::string& field(const char* key)
    {
        // Size 1 means just the opening brace, so no comma.
        body += body.size() > 1 ? "," : "";
        quote(key);
        body += ":";
        return body;
    }
    void quote(const std::string& value) { platform::appendJsonString(body, value); }

    std::string body = "{";
};
