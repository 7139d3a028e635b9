#pragma once
// Helpers shared by the library cache tests: a receiver that records internal errors, and file helpers.
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace librarytest
{

class RecordingReporter
{
public:
    void reportInternalError(const std::string& name, int32_t code)
    {
        std::lock_guard<std::mutex> lock(mutex);
        reports.emplace_back(name, code);
    }
    std::vector<std::pair<std::string, int32_t>> taken()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return reports;
    }

private:
    std::mutex mutex;
    std::vector<std::pair<std::string, int32_t>> reports;
};

std::string readText(const std::filesystem::path& path);
void writeText(const std::filesystem::path& path, const std::string& text);

} // namespace librarytest
