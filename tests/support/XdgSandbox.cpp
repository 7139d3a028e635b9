/*
 * Redirects the process's XDG variables into the sandbox's temporary folder and puts them back on
 * destruction. The environment is shared by the whole process, so sandboxes that overlap must end
 * in reverse order of their creation.
 */
#include "tests/support/XdgSandbox.h"

#include "platform/foundation/UserDefaults.h"

#include <cstdlib>
#include <sys/stat.h>

namespace testsupport
{

namespace
{
const char* const variables[] = {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR",
                                 "XDG_MUSIC_DIR"};
}

XdgSandbox::XdgSandbox()
{
    for (const char* v : variables) {
        const char* old = std::getenv(v);
        // An unset variable is kept apart from an empty one, so that the destructor unsets the
        // first and sets the second to empty again.
        saved[v] = old != nullptr ? std::optional<std::string>(old) : std::nullopt;
    }
    // Paired with variables by index, so both lists must keep the same order.
    const std::filesystem::path dirs[] = {dataHome(), configHome(), cacheHome(), runtimeDir(), musicDir()};
    for (size_t i = 0; i < std::size(variables); ++i) {
        std::filesystem::create_directories(dirs[i]);
        chmod(dirs[i].c_str(), 0700);
        setenv(variables[i], dirs[i].c_str(), 1);
    }
    platform::UserDefaults::resetStandardForTesting();
}

XdgSandbox::~XdgSandbox()
{
    for (const auto& [name, value] : saved) {
        if (value)
            setenv(name.c_str(), value->c_str(), 1);
        else
            unsetenv(name.c_str());
    }
    platform::UserDefaults::detachStandardForTesting();
}

std::filesystem::path XdgSandbox::documents() const
{
    auto path = dataHome() / "virelo" / "Documents";
    std::filesystem::create_directories(path);
    return path;
}

void XdgSandbox::clearUserDefaults() const
{
    platform::UserDefaults::waitForBackgroundWritesForTesting();
    // A missing file is no error here.
    std::filesystem::remove(configHome() / "virelo" / "defaults.json");
    platform::UserDefaults::resetStandardForTesting();
}

} // namespace testsupport
