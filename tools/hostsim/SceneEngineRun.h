#pragma once
// hostsim --scene-engine MODE: drives one instance of the scene engine
// through its own C interface (lustrinef_*), directly or through its message
// thread (MODE "direct" or "message"): the whole life of an instance
// (create, algorithm managers, init, load, frames, pause and resume, unload,
// destroy) on a GL context of hostsim's own, writing each processed frame as
// scene_000.png ... and one line per step.

#include <cstdio>
#include <string>

namespace hostsim {

struct SceneEngineFunctions;

struct SceneEngineOptions {
    bool messageMode = false;
    std::string picture;  // the frame; empty: the test pattern
    int width = 320;
    int height = 240;
    int frames = 3;
    std::string outDir = "out/demo";
    std::FILE* out = nullptr;  // hostsim's own lines; null: standard output
};

// "direct" or "message".
bool parseSceneEngineFlag(const std::string& text, SceneEngineOptions& out, std::string& error);

// An exit code of HostRun.h.
int runSceneEngine(const SceneEngineOptions& options, const SceneEngineFunctions& engine);

}  // namespace hostsim
