#include "platform/coreml/Environment.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "platform/device/DeviceIdentity.h"

namespace platform::coreml {

namespace {
std::mutex g_lock;
std::string g_home;
std::atomic<uint64_t> g_probes{0};
}  // namespace

bool modelFrameworkAvailable() { return platform::systemVersion() >= 11.0f; }

bool computeUnitsAvailable() { return platform::systemVersion() >= 12.0f; }

std::string applicationHomeDirectory() {
    {
        std::lock_guard<std::mutex> lock(g_lock);
        if (!g_home.empty()) return g_home;
    }
    const char* home = std::getenv("HOME");
    return (home != nullptr && home[0] != '\0') ? std::string(home) : std::string(".");
}

void setApplicationHomeDirectory(const std::string& path) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_home = path;
}

bool fileExistsAtPath(const std::string& path, bool* isDirectory) {
    ++g_probes;
    if (isDirectory != nullptr) *isDirectory = false;
    if (path.empty()) return false;
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (ec || !std::filesystem::exists(status)) return false;
    if (isDirectory != nullptr) *isDirectory = std::filesystem::is_directory(status);
    return true;
}

uint64_t fileExistenceProbeCount() { return g_probes.load(); }

}  // namespace platform::coreml
