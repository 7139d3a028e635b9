/*
 * Finds the resource folder and serves files, localized strings and Info.json values from it.
 * mainBundle() fixes the folder on its first call; later lookups build paths under that root. JSON
 * files are parsed on first use and kept in `tables` and `info`, which the const lookups fill
 * under the mutex. An unreadable or malformed file becomes an empty dictionary, so lookups fall
 * through to their defaults.
 */
#include "platform/foundation/Bundle.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <unistd.h>

#ifndef VIRELO_SOURCE_RESOURCES_DIR
#define VIRELO_SOURCE_RESOURCES_DIR ""
#endif

namespace platform
{

namespace fs = std::filesystem;

namespace
{

bool isFolder(const fs::path& p)
{
    // With the error code, a path that cannot be examined counts as no folder instead of throwing.
    std::error_code ec;
    return !p.empty() && fs::is_directory(p, ec);
}

fs::path findResourceFolder()
{
    if (const char* env = std::getenv("VIRELO_RESOURCES_DIR"); env != nullptr && env[0] == '/' && isFolder(env))
        return env;
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        const fs::path folder = exe.parent_path();
        // For a program at /opt/app/bin/virelo this tests /opt/app/share/virelo, then
        // /opt/app/bin/resources.
        if (isFolder(folder.parent_path() / "share/virelo"))
            return folder.parent_path() / "share/virelo";
        if (isFolder(folder / "resources"))
            return folder / "resources";
    }
    // Returned untested; if the folder does not exist, lookups under it find nothing.
    return fs::path(VIRELO_SOURCE_RESOURCES_DIR);
}

// A path component a resource name may use: no separators leading out, nothing absolute.
bool isSafeRelative(const std::string& part)
{
    if (part.empty())
        return true;
    const fs::path p(part);
    if (p.is_absolute())
        return false;
    // Whole components are compared, so "a..b" passes and "a/../b" does not.
    for (const auto& component : p)
        if (component == "..")
            return false;
    return true;
}

std::string languageOf(const char* locale)
{
    if (locale == nullptr || *locale == 0)
        return {};
    // Cuts at the territory, encoding or modifier: "ja_JP.UTF-8" gives "ja", and "C.UTF-8" gives
    // "C", which counts as no language.
    const std::string s(locale, std::strcspn(locale, "_.@"));
    if (s == "C" || s == "POSIX")
        return {};
    return s;
}

PropertyValue::Dictionary readJsonDictionary(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return {};
    std::ostringstream text;
    text << in.rdbuf();
    auto value = PropertyValue::fromJson(text.str());
    if (!value || value->dictionaryIf() == nullptr)
        return {};
    return std::move(*value->dictionaryIf());
}

} // namespace

Bundle::Bundle(fs::path resourceFolder) : root(std::move(resourceFolder)) {}

Bundle& Bundle::mainBundle()
{
    // A function-local static is initialized once, even when several threads make the first call
    // together.
    static Bundle bundle(findResourceFolder());
    return bundle;
}

std::string Bundle::preferredLocalization() const
{
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        // The first non-empty variable decides, even when it names no language: LC_ALL=C with
        // LANG=ja_JP.UTF-8 gives "en".
        if (value != nullptr && *value != 0) {
            const std::string language = languageOf(value);
            return language.empty() ? "en" : language;
        }
    }
    return "en";
}

// The caller must hold `mutex`. The returned reference outlasts later insertions, since a std::map
// does not move its elements. An empty table is kept too, so a missing file is not looked for
// again.
const PropertyValue::Dictionary& Bundle::tableFor(const std::string& file) const
{
    auto it = tables.find(file);
    if (it == tables.end())
        it = tables.emplace(file, readJsonDictionary(root / "strings" / file)).first;
    return it->second;
}

std::string Bundle::localizedString(const std::string& key, const std::string& value, const std::string& table) const
{
    const std::string tableName = table == "Localizable" ? std::string() : table;
    if (isSafeRelative(tableName) && tableName.find('/') == std::string::npos) {
        const std::string prefix = tableName.empty() ? std::string() : tableName + ".";
        std::lock_guard<std::mutex> lock(mutex);
        // For the table "Errors" in Japanese this reads Errors.ja.json, then Errors.en.json. An
        // entry that is not a string is passed over like a missing one.
        for (const std::string& language : {preferredLocalization(), std::string("en")}) {
            const auto& strings = tableFor(prefix + language + ".json");
            if (auto it = strings.find(key); it != strings.end())
                if (const auto* text = it->second.stringIf())
                    return *text;
        }
    }
    return value.empty() ? key : value;
}

fs::path Bundle::pathForResource(const std::string& name, const std::string& type,
                                 const std::string& subdirectory) const
{
    // The name may contain folders, as in "icons/play", but the type may not contain a slash.
    if (name.empty() || !isSafeRelative(name) || !isSafeRelative(type) || type.find('/') != std::string::npos ||
        !isSafeRelative(subdirectory))
        return {};
    fs::path path = subdirectory.empty() ? root : root / subdirectory;
    path /= type.empty() ? name : name + "." + type;
    std::error_code ec;
    return fs::is_regular_file(path, ec) ? path : fs::path();
}

std::optional<PropertyValue> Bundle::objectForInfoDictionaryKey(const std::string& key) const
{
    std::lock_guard<std::mutex> lock(mutex);
    // Tests whether the file was read, not whether it held anything, so an empty result is kept as
    // well.
    if (!info)
        info = readJsonDictionary(root / "Info.json");
    if (auto it = info->find(key); it != info->end())
        return it->second;
    return std::nullopt;
}

} // namespace platform
