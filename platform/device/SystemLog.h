#pragma once
// The platform's system log: lines the engine sends to the operating system's
// log rather than its own.  They go to stderr, and to a sink when one is set
// (tests read them there).

#include <functional>
#include <string>

namespace platform {

void systemLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Replaces the sink (an empty function removes it); returns the previous one.
std::function<void(const std::string&)> setSystemLogSink(std::function<void(const std::string&)> sink);

}  // namespace platform
