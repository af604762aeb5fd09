#pragma once
// What the CoreML stand-in asks of the system around it: whether the model
// framework exists (system version 11 on) and whether compute units can be
// chosen (12 on), both answered from platform::systemVersion() so tests can
// run as any version through overrideDeviceIdentity; the application's home
// folder; and a few file-system helpers that count existence probes, so a
// test can see how often a loader looked for a model.
#include <cstdint>
#include <string>

namespace platform::coreml {

bool modelFrameworkAvailable();
bool computeUnitsAvailable();

// Default: $HOME (or the current folder when unset).  An empty path restores
// the default.  Thread-safe.
std::string applicationHomeDirectory();
void setApplicationHomeDirectory(const std::string& path);

// Existence of a path; isDirectory (when not null) tells a folder.  Every
// call is counted.
bool fileExistsAtPath(const std::string& path, bool* isDirectory = nullptr);
uint64_t fileExistenceProbeCount();

}  // namespace platform::coreml
