#include "tools/hostsim/LogEcho.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

#include "effect/api/vqe_effect_log_api.h"
#include "foundation/log/VQELog.h"
#include "platform/host_sdk/HostSdk.h"
#include "tools/hostsim/EngineLibrary.h"

namespace hostsim {
namespace {

// The most verbose callback level shown at a log level (-1: none).
int callbackLimit(int logLevel) {
    if (logLevel <= VQE_LOG_LEVEL_DEBUG) return 3;
    if (logLevel == VQE_LOG_LEVEL_INFO) return 2;
    if (logLevel == VQE_LOG_LEVEL_WARNING) return 1;
    if (logLevel <= VQE_LOG_LEVEL_ALWAYS) return 0;
    return -1;
}

constexpr int kNoLogLevel = 9;

std::atomic<int> g_level{kDefaultLogLevel};
std::atomic<std::FILE*> g_to{nullptr};

int echoEngineLine(int level, const char* line) {
    std::FILE* to = g_to.load();
    if (!to || !line || !engineLineShown(level, g_level.load())) return 0;
    // One line each: a newline the message ends with is not doubled.
    const size_t length = std::strlen(line);
    const int shown = static_cast<int>(length > 0 && line[length - 1] == '\n' ? length - 1 : length);
    std::fprintf(to, "%.*s\n", shown, line);
    std::fflush(to);
    return 0;
}

}  // namespace

bool engineLineShown(int callbackLevel, int logLevel) { return callbackLevel <= callbackLimit(logLevel); }

bool hostLineShown(int hostLevel, int logLevel) {
    const int limit = callbackLimit(logLevel);
    if (limit < 0) return false;
    if (hostLevel & (tavro::rtc::LOG_LEVEL_ERROR | tavro::rtc::LOG_LEVEL_FATAL)) return true;
    if (hostLevel & tavro::rtc::LOG_LEVEL_WARN) return limit >= 1;
    return limit >= 2;
}

void startEngineEcho(int logLevel, std::FILE* to, const HostFunctions& engine) {
    g_level = logLevel;
    g_to = to;
    // Registered before the level is set: the engine's console is still on
    // until its first instance starts, and the registration's own line would
    // reach it.  Lines below the level are not even formatted.
    engine.addLogFunc("hostsim echo", &echoEngineLine);
    engine.setLogLevel(logLevel);
    // The adapter linked into this program logs through this program's
    // logger; with the linked engine it is the same one and the key is
    // simply registered again.
    VQEBasic::VQELog::GetSingleton()->addLogFunc("hostsim echo", &echoEngineLine);
    VQEBasic::VQELog::GetSingleton()->setLevel(logLevel);
}

void turnOffEngineConsole(const HostFunctions& engine) {
    // The engine reports every configured switch on its console, which is
    // still on at this point: nothing is logged while the switch is set.
    engine.setLogLevel(kNoLogLevel);
    const bool off = false;
    engine.configAbValue("enable_console_logging", &off, 0);
    // The adapter linked into this program has a logger of its own (the
    // loaded engine keeps its symbols to itself): its console goes too.
    VQEBasic::VQELog::GetSingleton()->setConsoleOutput(false);
}

StdoutSilenced::StdoutSilenced() {
    std::fflush(stdout);
    const int saved = ::dup(STDOUT_FILENO);
    if (saved < 0) return;
    const int nowhere = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (nowhere < 0 || ::dup2(nowhere, STDOUT_FILENO) < 0) {
        if (nowhere >= 0) ::close(nowhere);
        ::close(saved);
        return;
    }
    ::close(nowhere);
    m_saved = saved;
}

StdoutSilenced::~StdoutSilenced() {
    if (m_saved < 0) return;
    std::fflush(stdout);
    ::dup2(m_saved, STDOUT_FILENO);
    ::close(m_saved);
}

}  // namespace hostsim
