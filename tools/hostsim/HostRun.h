#pragma once
// One run of the host simulator: plays the RTC host around the "Effect"
// filter exactly as the host does (load providers, enumerate, create, start,
// property commands, frames on the starting thread, stop, release) and writes
// what came back.

#include <cstdio>
#include <string>
#include <vector>

#include "tools/hostsim/FrameIO.h"
#include "tools/hostsim/LogEcho.h"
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
    bool moving = false;        // the picture input moves (motion) over width x height frames
    PictureMotion motion;
    int sheetFrames = 0;        // frames on contact_sheet.png, spread over the run; 0: no sheet
    std::string outDir = "out/demo";
    std::vector<PropertyCommand> properties;
    bool progress = true;
    bool echoHostLog = true;    // the adapter's lines to the host, at logLevel
    int logLevel = kDefaultLogLevel;
    std::FILE* out = nullptr;   // hostsim's own lines; null: standard output
};

int runHost(const Options& options);

}  // namespace hostsim
