#pragma once
// hostsim --mv: plays an app of the music-video functions.  Loads a template
// folder with the app's pictures through the engine library's C functions on
// a GL context of its own, seeks across the template's whole duration into
// an app texture and writes each frame as a PNG.

#include <cstdio>
#include <string>
#include <vector>

namespace hostsim {

struct MvFunctions;

struct MvOptions {
    std::string folder;                 // the template folder
    std::vector<std::string> pictures;  // the app's material, in the template's order
    int frames = 9;                     // seeks from 0 to the duration, both included
    std::string outDir = "out/demo";
    std::FILE* out = nullptr;           // hostsim's own lines; null: standard output
};

// "TEMPLATE[,PICTURE...]"; false for an empty template.
bool parseMvFlag(const std::string& text, MvOptions& out, std::string& error);

// An exit code of HostRun.h.
int runMusicVideo(const MvOptions& options, const MvFunctions& engine);

}  // namespace hostsim
