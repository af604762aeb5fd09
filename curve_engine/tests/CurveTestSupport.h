#pragma once
// Shared pieces of the curve engine's tests: a render engine without a GL
// back end (pushes are dropped), and helpers to build a viewed scene.

#include <string>

#include "render_core/core/RenderEngine.h"
#include "render_core/core/RenderTarget.h"

namespace curve_test {

class NullRenderEngine : public VRC::RenderEngine {
public:
    bool init(bool) override { return true; }
    VRC::RenderTarget* createTextureTarget(const std::string&, VRC::Texture*, bool, const VRC::Color&) override {
        return nullptr;
    }
    VRC::RenderTarget* createRenderTarget(const std::string&, const VRC::TargetSetting&) override { return nullptr; }
    VRC::RenderTarget* createDepthStencilTarget(const std::string&, const VRC::TargetSetting&) override {
        return nullptr;
    }
};

}  // namespace curve_test
