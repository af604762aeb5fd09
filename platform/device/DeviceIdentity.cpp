#include "platform/device/DeviceIdentity.h"

#include <sys/utsname.h>

#include <cstdlib>
#include <mutex>

namespace platform {

namespace {
std::mutex g_lock;
bool g_overridden = false;
std::string g_model;
float g_version = 0.0f;
}  // namespace

std::string deviceModelIdentifier() {
    {
        std::lock_guard<std::mutex> lock(g_lock);
        if (g_overridden) return g_model;
    }
    struct utsname info {};
    if (uname(&info) != 0) return std::string();
    return info.machine;
}

float systemVersion() {
    {
        std::lock_guard<std::mutex> lock(g_lock);
        if (g_overridden) return g_version;
    }
    struct utsname info {};
    if (uname(&info) != 0) return 0.0f;
    return std::strtof(info.release, nullptr);
}

void overrideDeviceIdentity(const std::string& modelIdentifier, float version) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_overridden = !modelIdentifier.empty();
    g_model = modelIdentifier;
    g_version = version;
}

void clearDeviceIdentityOverride() { overrideDeviceIdentity(std::string(), 0.0f); }

}  // namespace platform
