#pragma once
// What hostsim shows of the log lines that the engine and the adapter write.
//
// One level (--engine-log, the engine's vqe_log_level scale: 3 debug, 4 info,
// 5 warning, 6 error, 9 none) governs both echoes.  The engine's lines arrive
// through a log callback on the callback scale (0 error, 1 warning, 2 info,
// 3 debug, 4 verbose); its "always" lines, the progress lines of its
// start-up and its A/B switch listing, arrive as info (2), so at the default
// warning level they are dropped with the rest of the info lines.  The
// adapter's lines reach the host with the host SDK's LOG_LEVEL bits.
//
// The engine would also write every line to standard output itself (its
// console); the program turns that off through the engine's A/B switch
// "enable_console_logging" before the engine starts (turnOffEngineConsole),
// so standard output carries hostsim's own lines only.

#include <cstdio>

namespace hostsim {

struct HostFunctions;

// The default: warnings and errors.
constexpr int kDefaultLogLevel = 5;

// Whether an engine line of the callback scale is shown at the level.
bool engineLineShown(int callbackLevel, int logLevel);
// Whether an adapter line (rtc::LOG_LEVEL bit) is shown at the level.
bool hostLineShown(int hostLevel, int logLevel);

// Registers the engine echo through `engine`: lines shown at the level go to
// `to` as they arrive (on the engine's logging threads).  Sets the engine's
// own level too, and the same for the adapter's lines where the adapter
// logs into this program's own logger (the engine loaded as a library).
void startEngineEcho(int logLevel, std::FILE* to, const HostFunctions& engine);

// Sets the engine's "enable_console_logging" switch off; the engine applies
// it when its first instance is made.  Leaves the engine's log level at none:
// startEngineEcho sets the level the program shows.
void turnOffEngineConsole(const HostFunctions& engine);

// Standard output leads nowhere while one lives.  The library announces its
// version with a plain print while it loads, before any switch can reach it;
// hostsim holds one across the load only.
class StdoutSilenced {
public:
    StdoutSilenced();
    ~StdoutSilenced();
    StdoutSilenced(const StdoutSilenced&) = delete;
    StdoutSilenced& operator=(const StdoutSilenced&) = delete;

private:
    int m_saved = -1;
};

}  // namespace hostsim
