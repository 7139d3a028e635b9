/*
 * A run counts as unclean when a regular file is still at the marker path as the next one begins;
 * its content is only information for the caller.
 */
#include "platform/services/CrashMarker.h"

#include <chrono>
#include <fstream>
#include <sstream>
#include <system_error>
#include <unistd.h>

bool CrashMarker::beginRun(const std::filesystem::path& path, std::string* previousRun)
{
    std::error_code ec;
    // Must come before the truncating open below, which creates the file and would make each run
    // look unclean.
    const bool unclean = std::filesystem::is_regular_file(path, ec);
    if (unclean && previousRun != nullptr) {
        std::ifstream in(path);
        std::string line;
        std::getline(in, line);
        *previousRun = line.substr(0, 200);
    }
    std::filesystem::create_directories(path.parent_path(), ec);
    std::ofstream out(path, std::ios::trunc);
    const auto started =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    out << "pid " << ::getpid() << " started " << started << "\n";
    return unclean;
}

void CrashMarker::endRun(const std::filesystem::path& path)
{
    std::error_code ec;
    // With the error code given, a marker that is already gone does not throw.
    std::filesystem::remove(path, ec);
}
