#include "tests/support/TempDir.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport
{

TempDir::TempDir()
{
    std::filesystem::path base = std::filesystem::temp_directory_path();
    if (const char* t = std::getenv("VIRELO_TEST_TMP"); t != nullptr && *t != 0) {
        base = t;
        std::filesystem::create_directories(base);
    }
    std::string templ = (base / "virelo-XXXXXX").string();
    if (mkdtemp(templ.data()) == nullptr)
        std::abort();
    dir = templ;
}

TempDir::~TempDir()
{
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

bool writeFile(const std::filesystem::path& path, const void* data, size_t size)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    return static_cast<bool>(out);
}

std::string commandOutput(const std::string& commandLine)
{
    std::string text;
    if (FILE* pipe = ::popen(commandLine.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
            text += buffer;
        ::pclose(pipe);
    }
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

int runCommand(const std::string& commandLine)
{
    const int status = std::system(commandLine.c_str());
    if (status == -1)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool haveProgram(const std::string& name)
{
    return runCommand("command -v " + name + " >/dev/null 2>&1") == 0;
}

std::string readTextFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::map<std::string, std::string> readKeyValueLines(const std::filesystem::path& path)
{
    std::map<std::string, std::string> out;
    std::ifstream in(path);
    std::string key, value;
    while (in >> key && std::getline(in >> std::ws, value))
        out[key] = value;
    return out;
}

} // namespace testsupport
