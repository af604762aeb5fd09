#pragma once
// One run of the host simulator: plays the RTC host around the "Effect"
// filter exactly as the host does (load providers, enumerate, create, start,
// property commands, frames on the starting thread, stop, release) and writes
// what came back.

#include <string>
#include <vector>

#include "tools/hostsim/PropertyScript.h"

namespace hostsim {

enum ExitCode {
    kExitOk = 0,
    kExitCallFailed = 1,  // a host call answered other than expected
    kExitUsage = 2,
    kExitIo = 3,          // input unreadable or output unwritable
};

struct Options {
    std::string input;          // empty: the built-in pattern
    int width = 640;            // raw input and pattern size
    int height = 360;
    int frames = 1;             // pattern frames; limit for other inputs when given
    bool framesGiven = false;
    std::string outDir = "out/demo";
    std::vector<PropertyCommand> properties;
    bool progress = true;
    bool echoHostLog = true;
};

int runHost(const Options& options);

}  // namespace hostsim
