#include "tests/resources/ResourceScanner.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>

namespace fs = std::filesystem;

namespace testresources
{
namespace
{

// A C++ string literal at `pos` (which points at its opening quote): its text with escapes resolved, and the
// position after its closing quote.
std::optional<std::pair<std::string, size_t>> readLiteral(const std::string& text, size_t pos)
{
    if (pos >= text.size() || text[pos] != '"')
        return std::nullopt;
    std::string out;
    for (size_t i = pos + 1; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"')
            return std::make_pair(out, i + 1);
        if (c == '\n')
            return std::nullopt;
        if (c == '\\' && i + 1 < text.size()) {
            const char e = text[++i];
            out += e == 'n' ? '\n' : e == 't' ? '\t' : e;
            continue;
        }
        out += c;
    }
    return std::nullopt;
}

size_t skipSpace(const std::string& text, size_t pos)
{
    while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos])))
        ++pos;
    return pos;
}

// The arguments of a call after its first one, as written: top-level commas split them, the closing parenthesis
// ends them. A literal argument is returned with its quotes resolved, others as the text between commas.
std::vector<std::optional<std::string>> laterArguments(const std::string& text, size_t pos)
{
    std::vector<std::optional<std::string>> args;
    pos = skipSpace(text, pos);
    while (pos < text.size() && text[pos] == ',') {
        pos = skipSpace(text, pos + 1);
        if (auto literal = readLiteral(text, pos)) {
            args.emplace_back(literal->first);
            pos = skipSpace(text, literal->second);
            continue;
        }
        int depth = 0;
        while (pos < text.size() && (depth > 0 || (text[pos] != ',' && text[pos] != ')'))) {
            if (text[pos] == '(')
                ++depth;
            else if (text[pos] == ')')
                --depth;
            ++pos;
        }
        args.emplace_back(std::nullopt);
    }
    return args;
}

// The text with its comments blanked out (newlines kept, so line numbers stay), string and character literals
// and raw strings left as they are: a name mentioned in a comment is no look-up.
std::string withoutComments(const std::string& text)
{
    std::string out = text;
    size_t i = 0;
    const size_t n = text.size();
    while (i < n) {
        const char c = text[i];
        if (c == 'R' && i + 1 < n && text[i + 1] == '"' &&
            (i == 0 || !(std::isalnum(static_cast<unsigned char>(text[i - 1])) || text[i - 1] == '_'))) {
            const size_t open = text.find('(', i + 2);
            if (open == std::string::npos)
                break;
            const std::string close = ")" + text.substr(i + 2, open - i - 2) + "\"";
            const size_t end = text.find(close, open);
            i = end == std::string::npos ? n : end + close.size();
        } else if (c == '\'' && i > 0 && std::isxdigit(static_cast<unsigned char>(text[i - 1])))
            ++i; // a digit separator (1'000), not a character literal
        else if (c == '"' || c == '\'') {
            for (++i; i < n && text[i] != c && text[i] != '\n'; ++i)
                if (text[i] == '\\')
                    ++i;
            ++i;
        } else if (c == '/' && i + 1 < n && text[i + 1] == '/') {
            for (; i < n && text[i] != '\n'; ++i)
                out[i] = ' ';
        } else if (c == '/' && i + 1 < n && text[i + 1] == '*') {
            const size_t end = text.find("*/", i + 2);
            const size_t stop = end == std::string::npos ? n : end + 2;
            for (; i < stop; ++i)
                if (out[i] != '\n')
                    out[i] = ' ';
        } else
            ++i;
    }
    return out;
}

int lineOf(const std::string& text, size_t pos)
{
    return 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(pos), '\n'));
}

} // namespace

ResourceReferences scanSource(const std::string& source, const std::string& fileName)
{
    const std::string text = withoutComments(source);
    static const std::regex imageCall(R"(\bimageNamed\s*\(\s*")");
    static const std::regex resourceCall(R"(\bpathForResource\s*\(\s*")");
    static const std::regex stringCall(R"(\b(?:localizedString|localizedStringForKey|NSLocalizedString)\s*\(\s*")");

    ResourceReferences found;
    auto each = [&](const std::regex& pattern, auto&& take) {
        for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern); it != std::sregex_iterator(); ++it) {
            const size_t quote = static_cast<size_t>(it->position(0) + it->length(0) - 1);
            if (auto literal = readLiteral(text, quote))
                take(literal->first, literal->second, lineOf(text, quote));
        }
    };
    each(imageCall, [&](const std::string& name, size_t, int line) { found.images.push_back({name, fileName, line}); });
    each(resourceCall, [&](const std::string& name, size_t after, int line) {
        const auto args = laterArguments(text, after);
        if (!args.empty() && args[0] && (*args[0] == "svg" || *args[0] == "png"))
            found.images.push_back({name, fileName, line});
    });
    each(stringCall, [&](const std::string& key, size_t after, int line) {
        const auto args = laterArguments(text, after);
        if (args.size() >= 2) {
            // A table named by a literal other than the default one holds its own keys; one named by an
            // expression cannot be told here and is left out too.
            if (!args[1] || !(args[1]->empty() || *args[1] == "Localizable"))
                return;
        }
        found.strings.push_back({key, fileName, line});
    });
    return found;
}

ResourceReferences scanTree(const std::vector<fs::path>& folders)
{
    ResourceReferences all;
    for (const auto& folder : folders) {
        std::error_code error;
        if (!fs::is_directory(folder, error))
            continue;
        for (auto it = fs::recursive_directory_iterator(folder, error); !error && it != fs::end(it);
             it.increment(error)) {
            const auto ext = it->path().extension().string();
            if (!it->is_regular_file() || (ext != ".h" && ext != ".hpp" && ext != ".cpp" && ext != ".cc"))
                continue;
            std::ifstream in(it->path(), std::ios::binary);
            std::stringstream text;
            text << in.rdbuf();
            auto found = scanSource(text.str(), it->path().string());
            all.images.insert(all.images.end(), found.images.begin(), found.images.end());
            all.strings.insert(all.strings.end(), found.strings.begin(), found.strings.end());
        }
    }
    return all;
}

} // namespace testresources
