#pragma once
// hostsim --detect-faces: plays an app of the standalone face detector.
// Runs the engine library's face detector (its own face package) on a
// picture a few times, as on a still camera, and writes the faces of the
// last run as JSON (faces.json): one line per face with its id, box, score, eye distance
// and its 106 points.

#include <cstdio>
#include <string>

namespace hostsim {

struct DetectFunctions;

struct DetectOptions {
    std::string model;    // the face package file
    std::string picture;  // PNG or JPEG
    int frames = 3;       // detection runs over the picture; the first one only finds the face
    std::string outDir = "out/demo";  // faces.json is written there
};

// An exit code of HostRun.h.
int runFaceDetect(const DetectOptions& options, const DetectFunctions& engine);

}  // namespace hostsim
