#pragma once
// A scripted painter for `--brush`: the package (one linking the "Brush2D"
// feature, or a general effect with brush passes) becomes the engine's composer node, and before each frame the
// gestures of a fixed script go to the engine's C interface, as a finger on
// the screen would send them: a wave drawn over frames 2-21, a straight
// stroke over frames 22-31, an undo at frame 34 and a redo at frame 38.
// The composer brush calls set a 16 px orange brush first.

#include <string>

#include "tools/hostsim/EngineLibrary.h"

namespace hostsim {

class BrushScript {
public:
    BrushScript(std::string package, const HostFunctions& engine) : m_package(std::move(package)), m_engine(engine) {}

    bool enabled() const { return !m_package.empty(); }
    // After the handle is initialised: composer mode and the brush node; the first failing code.
    int begin(void* handle);
    // The gestures and brush calls of frame `frame`; the first failing code.
    int beforeFrame(void* handle, int frame);

private:
    std::string m_package;
    HostFunctions m_engine;
};

}  // namespace hostsim
