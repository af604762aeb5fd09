// Material animation: curve shapes and wraps, ratio scaling, sprite-sheet
// frames and begin times, read back from the uniforms of real render states;
// and configuration values that must not break a frame.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "render_core/core/Material.h"
#include "render_core/core/RenderState.h"
#include "render_core/core/ShaderUniform.h"
#include "render_core/core/Texture.h"
#include "render_core/core/TextureState.h"
#include "render_core/core/Vec4.h"
#include "second_engine/AnimationModule/Component/MaterialAnimation.h"

using namespace QuorEngine;
using MC = MaterialController;

namespace {

// A material of one technique with two passes, each carrying the uniforms.
struct TestMaterial {
    VRC::SharePtr<VRC::Material> material{new VRC::Material()};
    std::vector<VRC::RenderState*> passes;

    TestMaterial() {
        auto* technique = new VRC::Technique();
        for (int i = 0; i < 2; ++i) {
            auto* pass = new VRC::RenderState("pass");
            pass->addUniform(VRC::ShaderUniform::create("alpha", 0.0f));
            pass->addUniform(VRC::ShaderUniform::create("tint", VRC::Vec4(0, 0, 0, 0)));
            pass->addUniform(VRC::ShaderUniform::create("count", 0));
            for (const char* name : {"uOffset", "vOffset", "uvColumnNum", "uvRowNum"})
                pass->addUniform(VRC::ShaderUniform::create(name, -1.0f));
            pass->addUniform(VRC::TextureState::create(nullptr, "sheet"));
            technique->addRenderState(pass);
            passes.push_back(pass);
        }
        material->addTechnique(technique);
    }

    template <class T>
    T read(const char* name, size_t pass = 0) const {
        T value{};
        std::memcpy(&value, passes[pass]->getShaderUniform(name)->getData(), sizeof(T));
        return value;
    }
    VRC::Texture* sampler(size_t pass = 0) const { return passes[pass]->getTextureState("sheet")->getTexture(); }
};

MC::ParamInfo floatParam(float src, float dst, float base) {
    MC::ParamInfo info;
    info.srcRatio = src;
    info.dstRatio = dst;
    info.uniformName = "alpha";
    info.dataType = VRC::DT_FLOAT;
    info.setBaseValue({base});
    return info;
}

// One controller in an animation long enough not to restart.
struct Rig {
    TestMaterial m;
    MAnimation animation{"fade", 100.0f};
    MC* controller;

    Rig(MC::ControlLineType line, MC::ControlWrapType wrap, float duration, const MC::ParamInfo& info,
        float begin = 0.0f) {
        controller = new MC(nullptr, line, wrap, duration, "c");
        controller->addControllerInfo(info);
        animation.addController(begin, controller);
        animation.addMaterial(m.material.get());
        animation.reset();
    }
    void run(float seconds, float step = 0.25f) {
        for (float t = 0.0f; t + 1e-4f < seconds; t += step) animation.frameMove(step);
    }
};

TEST(MaterialAnimation, LinearRatiosScaleTheBaseValue) {
    struct Case {
        const char* name;
        float src, dst, seconds, expected;
    };
    const Case cases[] = {
        {"ratios 0, 1 at half way", 0, 1, 1.0f, 0.4f},
        {"ratios 1, 0 at a quarter", 1, 0, 0.5f, 0.6f},
        {"ratios 2, 5 start at 0", 2, 5, 0.5f, 0.8f * 3 * 0.25f},
        {"ratios 2, 5 end at 3", 2, 5, 2.0f, 0.8f * 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(MC::CLT_LINEAR, MC::CWT_ONCE, 2.0f, floatParam(c.src, c.dst, 0.8f));
        rig.run(c.seconds);
        EXPECT_NEAR(rig.m.read<float>("alpha"), c.expected, 1e-5f);
        EXPECT_NEAR(rig.m.read<float>("alpha", 1), c.expected, 1e-5f);  // every pass
    }
    Rig once(MC::CLT_LINEAR, MC::CWT_ONCE, 2.0f, floatParam(0, 1, 0.8f));
    once.run(3.0f);
    EXPECT_NEAR(once.m.read<float>("alpha"), 0.8f, 1e-6f);
    EXPECT_TRUE(once.controller->isFinished());
    EXPECT_FALSE(once.controller->isPlaying());
}

TEST(MaterialAnimation, WrapsAndSteps) {
    Rig pingPong(MC::CLT_LINEAR, MC::CWT_PING_PONG, 1.0f, floatParam(0, 1, 1.0f));
    pingPong.run(1.5f);
    EXPECT_NEAR(pingPong.controller->getValue().x, 0.5f, 1e-5f);
    pingPong.run(1.0f);  // 2.5 s elapsed wraps to 0.5
    EXPECT_NEAR(pingPong.controller->getElapsed(), 0.5f, 1e-5f);
    EXPECT_NEAR(pingPong.m.read<float>("alpha"), 0.5f, 1e-5f);

    Rig loop(MC::CLT_LINEAR, MC::CWT_LOOP, 1.0f, floatParam(0, 1, 1.0f));
    loop.run(1.25f);
    EXPECT_NEAR(loop.m.read<float>("alpha"), 0.25f, 1e-5f);

    Rig step(MC::CLT_IMMEDIATE, MC::CWT_ONCE, 1.0f, floatParam(0, 1, 0.8f));
    step.run(0.75f);
    EXPECT_FLOAT_EQ(step.m.read<float>("alpha"), 0.0f);  // nothing written yet
    step.run(0.5f);
    EXPECT_NEAR(step.m.read<float>("alpha"), 0.8f, 1e-6f);
    step.m.passes[0]->getShaderUniform("alpha")->setData(-1.0f);
    step.run(0.5f);
    EXPECT_FLOAT_EQ(step.m.read<float>("alpha"), -1.0f);  // written once
}

TEST(MaterialAnimation, DataTypesAndShortBaseValues) {
    MC::ParamInfo tint = floatParam(0, 1, 0);
    tint.uniformName = "tint";
    tint.dataType = VRC::DT_FLOAT4;
    tint.setBaseValue({1, 2, 3, 4});
    Rig vec(MC::CLT_LINEAR, MC::CWT_ONCE, 1.0f, tint);
    vec.run(0.5f);
    const VRC::Vec4 got = vec.m.read<VRC::Vec4>("tint");
    EXPECT_NEAR(got.x, 0.5f, 1e-5f);
    EXPECT_NEAR(got.w, 2.0f, 1e-5f);

    MC::ParamInfo count = floatParam(0, 1, 0);
    count.uniformName = "count";
    count.dataType = VRC::DT_INT;
    count.setBaseValue({7.9f});
    Rig integer(MC::CLT_LINEAR, MC::CWT_ONCE, 1.0f, count);
    integer.run(0.5f);
    EXPECT_EQ(integer.m.read<int>("count"), 3);  // trunc(7) * 0.5 truncated

    tint.setBaseValue({1, 2});  // too short for four numbers
    Rig shortValue(MC::CLT_LINEAR, MC::CWT_ONCE, 1.0f, tint);
    shortValue.run(0.5f);
    EXPECT_FLOAT_EQ(shortValue.m.read<VRC::Vec4>("tint").x, 0.0f);
}

TEST(MaterialAnimation, ZeroDurationAndEmptySplineStayFinite) {
    Rig zero(MC::CLT_LINEAR, MC::CWT_ONCE, 0.0f, floatParam(0, 1, 0.8f));
    zero.run(0.25f);
    EXPECT_NEAR(zero.m.read<float>("alpha"), 0.8f, 1e-6f);  // c = 1 at once
    EXPECT_TRUE(zero.controller->isFinished());
    Rig zeroLoop(MC::CLT_LINEAR, MC::CWT_LOOP, 0.0f, floatParam(0, 1, 0.8f));
    zeroLoop.run(0.5f);
    EXPECT_NEAR(zeroLoop.m.read<float>("alpha"), 0.8f, 1e-6f);

    Rig spline(MC::CLT_SPLINE, MC::CWT_ONCE, 1.0f, floatParam(0, 1, 0.8f));
    spline.run(0.5f);
    EXPECT_FLOAT_EQ(spline.m.read<float>("alpha"), 0.0f);
    EXPECT_EQ(spline.controller->getValue(), VRC::Vec3(0, 0, 0));
}

TEST(MaterialAnimation, SpriteSheetFrames) {
    TestMaterial m;
    VRC::SharePtr<VRC::Texture> first(new VRC::Texture("first")), second(new VRC::Texture("second"));
    MC controller(nullptr, MC::CLT_IMMEDIATE_ARRAY, MC::CWT_ONCE, 12.0f, "");
    MC::ParamArray sheet;
    sheet.rowCount = 2;
    sheet.columnCount = 3;
    sheet.frameCount = 12;
    sheet.textureCount = 2;
    sheet.uniformName = "sheet";
    sheet.textures = {first, second};
    controller.setControllerParamArray(sheet);
    controller.generateParamArray();
    controller.addOwner(m.material.get());
    controller.reset();
    controller.frameMove(7.5f);  // c = 0.625: frame 7
    EXPECT_EQ(m.read<float>("uOffset"), 1.0f);
    EXPECT_EQ(m.read<float>("vOffset"), 0.0f);
    EXPECT_EQ(m.read<float>("uvColumnNum"), 3.0f);
    EXPECT_EQ(m.read<float>("uvRowNum"), 2.0f);
    EXPECT_EQ(m.sampler(), second.get());
    controller.frameMove(10.0f);  // c = 1: the last frame, 11
    EXPECT_EQ(m.read<float>("uOffset"), 2.0f);
    EXPECT_EQ(m.read<float>("vOffset", 1), 1.0f);
    EXPECT_EQ(controller.getName().rfind("MaterialController_", 0), 0u);

    // A frame past the texture list leaves the sampler; a sheet without rows has no frames.
    TestMaterial n;
    MC shortList(nullptr, MC::CLT_LINEAR, MC::CWT_ONCE, 1.0f, "short");
    sheet.textures = {first};
    shortList.setControllerParamArray(sheet);
    shortList.generateParamArray();
    shortList.addOwner(n.material.get());
    shortList.reset();
    shortList.frameMove(1.0f);
    EXPECT_EQ(n.read<float>("uOffset"), 2.0f);
    EXPECT_EQ(n.sampler(), nullptr);
    MC empty(nullptr, MC::CLT_LINEAR, MC::CWT_ONCE, 1.0f, "empty");
    sheet.rowCount = 0;
    empty.setControllerParamArray(sheet);
    empty.generateParamArray();
    empty.addOwner(n.material.get());
    empty.reset();
    n.passes[0]->getShaderUniform("uOffset")->setData(-5.0f);
    empty.frameMove(1.0f);
    EXPECT_EQ(n.read<float>("uOffset"), -5.0f);
}

TEST(MaterialAnimation, BeginTimesAndAnimationEnd) {
    TestMaterial m;
    MAnimation animation("a", 5.0f);
    auto* late = new MC(nullptr, MC::CLT_LINEAR, MC::CWT_ONCE, 1.0f, "late");
    late->addControllerInfo(floatParam(0, 1, 1.0f));
    animation.addController(2.0f, late);
    animation.addMaterial(m.material.get());
    animation.reset();
    for (int i = 0; i < 7; ++i) animation.frameMove(0.25f);  // 1.75 s
    EXPECT_FALSE(late->isPlaying());
    animation.frameMove(0.25f);  // reaches 2 s: starts and moves in the same frame
    EXPECT_TRUE(late->isPlaying());
    EXPECT_NEAR(late->getElapsed(), 0.25f, 1e-6f);
    for (int i = 0; i < 8; ++i) animation.frameMove(0.25f);  // 4 s: finished, not restarted
    EXPECT_TRUE(late->isFinished());
    EXPECT_FALSE(late->isPlaying());
    for (int i = 0; i < 5; ++i) animation.frameMove(0.25f);  // past 5 s: a non-looping animation stops
    EXPECT_FALSE(animation.isPlaying());
    EXPECT_FALSE(late->isFinished());

    // A material without a current technique ends the walk over the owners.
    MC lone(nullptr, MC::CLT_LINEAR, MC::CWT_ONCE, 1.0f, "lone");
    lone.addControllerInfo(floatParam(0, 1, 1.0f));
    VRC::SharePtr<VRC::Material> bare(new VRC::Material());
    TestMaterial after;
    lone.addOwner(bare.get());
    lone.addOwner(after.material.get());
    lone.reset();
    lone.frameMove(0.5f);
    EXPECT_FLOAT_EQ(after.read<float>("alpha"), 0.0f);
}

}  // namespace
