#pragma once
// Saves the scene engine's renderer-device state before foreign drawing and
// restores it after.  At most one state is held: a second push first pops
// the held one.  Frame thread only.

#include <cstdint>

namespace VQE {

class SceneEnginePort;

class LustrinDeviceStateSetter {
public:
    void setPort(SceneEnginePort* port) { m_port = port; }
    void pushState(int32_t rendererType);
    void popState(int32_t rendererType);
    int32_t depth() const { return m_depth; }

private:
    SceneEnginePort* m_port = nullptr;
    int32_t m_depth = 0;
};

}  // namespace VQE
