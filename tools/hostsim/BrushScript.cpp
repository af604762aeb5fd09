#include "tools/hostsim/BrushScript.h"

#include <cmath>
#include <cstdio>

#include "effect/api/vqe_effect_composer_api.h"
#include "effect/api/vqe_effect_touch.h"

namespace hostsim {

namespace {

// The script, in frames.  The node loads during the first frames: gestures start after.
constexpr int kWaveStart = 2;
constexpr int kWaveEnd = 21;
constexpr int kLineStart = 22;
constexpr int kLineEnd = 31;
constexpr int kUndo = 34;
constexpr int kRedo = 38;

vqe_manipulate_data_st gesture(int type, float x, float y) {
    vqe_manipulate_data_st m{};
    m.type = type;
    m.x = x;
    m.y = y;
    return m;
}

}  // namespace

int BrushScript::begin(void* handle) {
    if (!enabled()) return 0;
    int code = m_engine.composerSetMode(handle, 1, 0);
    const char* nodes[] = {m_package.c_str()};
    if (code == 0) code = m_engine.composerSetNodes(handle, nodes, 1);
    if (code != 0) std::fprintf(stderr, "hostsim: --brush %s could not be set (%d)\n", m_package.c_str(), code);
    return code;
}

int BrushScript::beforeFrame(void* handle, int frame) {
    if (!enabled()) return 0;
    const char* node = m_package.c_str();
    int code = 0;
    if (frame == kWaveStart) {
        vqe_brush2d_param_st param{};
        param.validMask = (1u << 0) | (1u << 1) | (1u << 10);  // size, spacing, colour
        param.strokeSize = 16.0f;
        param.strokeStep = 2.0f;
        param.colour[0] = 1.0f;
        param.colour[1] = 0.55f;
        param.colour[2] = 0.1f;
        param.colour[3] = 1.0f;
        code = m_engine.composerSetBrushParam(handle, node, &param);
    }
    // A wave across the frame, a few points per frame.
    if (frame >= kWaveStart && frame <= kWaveEnd) {
        for (int k = 0; k < 3; ++k) {
            const float t = ((frame - kWaveStart) * 3 + k) / float((kWaveEnd - kWaveStart + 1) * 3);
            const float x = 0.1f + 0.8f * t, y = 0.5f + 0.25f * std::sin(t * 6.2831853f);
            const int type = frame == kWaveStart && k == 0 ? VQE_MANIPULATE_TOUCH_DOWN : VQE_MANIPULATE_PAN;
            m_engine.updateManipulation(handle, gesture(type, x, y));
        }
        if (frame == kWaveEnd) m_engine.updateManipulation(handle, gesture(VQE_MANIPULATE_TOUCH_UP, 0.9f, 0.5f));
    }
    // A straight stroke under the wave.
    if (frame >= kLineStart && frame <= kLineEnd) {
        const float t = (frame - kLineStart) / float(kLineEnd - kLineStart);
        const int type = frame == kLineStart ? VQE_MANIPULATE_TOUCH_DOWN : VQE_MANIPULATE_PAN;
        m_engine.updateManipulation(handle, gesture(type, 0.2f + 0.6f * t, 0.15f));
    }
    if (frame == kUndo) code = m_engine.composerUndoBrush(handle, node);
    if (frame == kRedo) code = m_engine.composerRedoBrush(handle, node);
    if (code != 0) std::fprintf(stderr, "hostsim: --brush call of frame %d failed (%d)\n", frame, code);
    return code;
}

}  // namespace hostsim
