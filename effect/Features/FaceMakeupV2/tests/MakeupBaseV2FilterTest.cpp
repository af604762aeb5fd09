// The makeup part base: intensity and opacity tables, per-vertex opacities,
// sequence controls, the ping-pong buffer, and render commands on a real
// context.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "effect/Features/Base/ImageBaseProcessor.h"
#include "effect/Features/FaceMakeupV2/filter/BufferedTextureV2.h"
#include "effect/Features/FaceMakeupV2/filter/FaceMaskV2Filter.h"
#include "effect/Features/FaceMakeupV2/filter/MakeupBaseV2Filter.h"
#include "effect/Features/FaceMakeupV2/param/FaceParamV2ST106.h"
#include "effect/effect_framework/protocol/tests/GlChainTestSupport.h"
#include "render_core/core/CBundle.h"
#include "render_core/core/Command.h"
#include "render_core/core/Program.h"
#include "render_core/core/ProgramManager.h"
#include "render_core/core/RenderState.h"
#include "render_core/core/Vec3.h"
#include "render_core/core/VertexIndexSource.h"

namespace {

using VQE::BufferedTextureV2;
using VQE::MakeupBaseV2Filter;

// Records the faces it was asked to draw; draws nothing.
class RecordingPart : public MakeupBaseV2Filter {
public:
    bool initialize(const VRC::CBundle&, const VQE::MakeupV2::makeup_base_param*, VQE::FaceBaseV2Param*) override {
        return true;
    }
    bool draw(const VRC::CBundle&, const VQE::MakeupV2::makeup_base_param*, VQE::FaceBaseV2Param*,
              BufferedTextureV2*, int faceIndex) override {
        drawn.push_back(faceIndex);
        return faceIndex == 1;
    }
    using MakeupBaseV2Filter::draw;
    bool getIntensityIsZeroFlag(int, int) override { return false; }
    bool checkExclusiveFlag(int) override { return false; }
    std::vector<int> drawn;
};

class FakeProcessor : public VQE::ImageBaseProcessor {
public:
    VRC::Texture* getFrame(bool) override { return nullptr; }
    void gotoFrame(int32_t frame) override { lastFrame = frame; }
    void setPlay(float loops) override { playLoops = loops; }
    int lastFrame = -1;
    float playLoops = -1.f;
};

TEST(MakeupBaseV2Filter, IntensityTableRows) {
    struct Case {
        const char* name;
        bool hasActive;
        float active;
        std::vector<std::vector<float>> opacities;  // empty: no entry; one element: the list
        int faceCount;
        bool zero;
    };
    const Case cases[] = {
        {"active 5e-8 counts as zero", true, 5e-8f, {}, 1, true},
        {"active 0.001, no opacity entry", true, 0.001f, {}, 1, false},
        {"active 0.001 falls through to opacities", true, 0.001f, {{0.f}}, 1, true},
        {"[0, 0.5] over one face", false, 0.f, {{0.f, 0.5f}}, 1, true},
        {"[0, 0.5] over two faces", false, 0.f, {{0.f, 0.5f}}, 2, false},
        {"[] is not zero", false, 0.f, {{}}, 1, false},
        {"[0] with no face still looks at the first", false, 0.f, {{0.f}}, 0, true},
        {"[0, 0] over three faces", false, 0.f, {{0.f, 0.f}}, 3, true},
    };
    for (const Case& c : cases) {
        RecordingPart part;
        if (c.hasActive) part.setActiveIntensity("MaskIntensity3", c.active);
        if (!c.opacities.empty()) part.setOpacity("MaskIntensity3", c.opacities[0]);
        EXPECT_EQ(part.checkIntensityMap("MaskIntensity3", c.faceCount), c.zero) << c.name;
    }
}

TEST(MakeupBaseV2Filter, OpacityPerVertex) {
    RecordingPart part;
    std::vector<float> out;
    part.updateOpacityAttr("MaskIntensity3", 2, 4, out, 8);
    EXPECT_EQ(out, std::vector<float>(8, 1.0f)) << "no entry";

    part.setOpacity("MaskIntensity3", {0.3f});
    out.assign(3, 9.f);  // the form sizes its own output
    part.updateOpacityAttr("MaskIntensity3", 2, 4, out, 8);
    EXPECT_EQ(out, (std::vector<float>{0.3f, 0.3f, 0.3f, 0.3f, 1, 1, 1, 1}));

    part.setOpacity("MaskIntensity3", {0.2f, 0.7f, 0.9f});
    part.updateOpacityAttr("MaskIntensity3", 2, 2, out, 4);
    EXPECT_EQ(out, (std::vector<float>{0.2f, 0.2f, 0.7f, 0.7f})) << "more values than faces";

    // Per face: the face's value, 1.0 from the list's length on.
    part.updateOpacityAttr("MaskIntensity3", 1, 1, 3, out, 0);
    EXPECT_EQ(out, (std::vector<float>{0.7f, 0.7f, 0.7f}));
    part.updateOpacityAttr("MaskIntensity3", 1, 3, 2, out, 0);
    EXPECT_EQ(out, (std::vector<float>{1.f, 1.f}));
    part.updateOpacityAttr("Other", 1, 0, 2, out, 0);
    EXPECT_EQ(out, (std::vector<float>{1.f, 1.f}));

    EXPECT_FALSE(part.checkOpacityMap("MaskIntensity3", 0));
    part.setOpacity("MaskIntensity3", {0.f, 0.5f});
    EXPECT_TRUE(part.checkOpacityMap("MaskIntensity3", 0));
    EXPECT_FALSE(part.checkOpacityMap("MaskIntensity3", 1));
    EXPECT_FALSE(part.checkOpacityMap("MaskIntensity3", 2));
}

// The mesh parts join every drawable face into one mesh.  A face whose
// points do not pair with the template is left out, and the faces after it
// keep their own opacities (they used to take the value of the face before).
class JoiningMask : public VQE::FaceMaskV2Filter {
public:
    using FaceMaskV2Filter::fillJoinedOpacities;
    using FaceMaskV2Filter::joinFaces;
    using FaceMaskV2Filter::m_opacities;
};

TEST(MakeupMeshPartFilter, JoinedFacesKeepTheirOwnOpacities) {
    const std::vector<VRC::Vec2> uv(3, VRC::Vec2(0.5f, 0.5f));
    const std::vector<uint16_t> triangles = {0, 1, 2};
    const std::vector<VRC::Vec2> good(3, VRC::Vec2(1, 1)), bad(4, VRC::Vec2(1, 1));
    struct Case {
        const char* name;
        std::vector<bool> drawable;
        std::vector<float> stored;  // empty: no entry for the key
        std::vector<float> want;
    } cases[] = {
        {"every face", {true, true, true}, {0.25f, 0.75f, 0.5f},
         {0.25f, 0.25f, 0.25f, 0.75f, 0.75f, 0.75f, 0.5f, 0.5f, 0.5f}},
        {"first face skipped", {false, true, true}, {0.25f, 0.75f, 0.5f}, {0.75f, 0.75f, 0.75f, 0.5f, 0.5f, 0.5f}},
        {"middle face skipped", {true, false, true}, {0.25f, 0.75f, 0.5f}, {0.25f, 0.25f, 0.25f, 0.5f, 0.5f, 0.5f}},
        {"fewer values than faces", {false, true, true}, {0.25f, 0.75f}, {0.75f, 0.75f, 0.75f, 1, 1, 1}},
        {"no entry", {true, false, true}, {}, {1, 1, 1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JoiningMask part;
        if (!c.stored.empty()) part.setOpacity(part.intensityKey(), c.stored);
        VQE::MakeupBaseV2Filter::FaceList faces;
        for (size_t i = 0; i < c.drawable.size(); ++i) faces.push_back(std::make_unique<VQE::FaceParamV2ST106>());
        const auto pointsOf = [&](VQE::FaceBaseV2Param& face) -> const std::vector<VRC::Vec2>* {
            for (size_t i = 0; i < faces.size(); ++i)
                if (faces[i].get() == &face) return c.drawable[i] ? &good : &bad;
            return nullptr;
        };
        std::vector<int> skipped;
        ASSERT_TRUE(part.joinFaces(faces, static_cast<int>(faces.size()), uv, triangles, pointsOf,
                                   [&](int face, size_t) { skipped.push_back(face); }));
        part.fillJoinedOpacities();
        EXPECT_EQ(part.m_opacities, c.want);
        std::vector<int> undrawable;
        for (size_t i = 0; i < c.drawable.size(); ++i)
            if (!c.drawable[i]) undrawable.push_back(static_cast<int>(i));
        EXPECT_EQ(skipped, undrawable);
    }
}

TEST(MakeupBaseV2Filter, TablesKeepTheirEntries) {
    RecordingPart part;
    part.setIntensityMap({{"A3", 0.5f}, {"B3", 0.25f}});
    part.setIntensityMap({{"A3", 0.75f}});
    EXPECT_TRUE(part.hasIntensityMap());
    EXPECT_FLOAT_EQ(part.getIntensityMap().at("A3"), 0.75f);
    EXPECT_FLOAT_EQ(part.getIntensityMap().at("B3"), 0.25f);
    part.setExclusive("mask3", true);
    EXPECT_TRUE(part.getExclusiveMap().at("mask3"));
    part.clearExclusive();
    EXPECT_TRUE(part.getExclusiveMap().empty());
}

TEST(MakeupBaseV2Filter, AllFacesDrawInOrderAndOrTheirResults) {
    VRC::CBundle frame;
    MakeupBaseV2Filter::FaceList faces;
    for (int i = 0; i < 3; ++i) faces.emplace_back(new VQE::FaceParamV2ST106());
    RecordingPart part;
    EXPECT_FALSE(part.draw(frame, nullptr, faces, 0, nullptr));
    EXPECT_TRUE(part.drawn.empty());
    EXPECT_TRUE(part.draw(frame, nullptr, faces, 3, nullptr));
    EXPECT_EQ(part.drawn, (std::vector<int>{0, 1, 2}));
    part.drawn.clear();
    EXPECT_FALSE(part.draw(frame, nullptr, faces, 1, nullptr));
    // More faces asked for than models exist: only the models draw.
    part.drawn.clear();
    part.draw(frame, nullptr, faces, 7, nullptr);
    EXPECT_EQ(part.drawn.size(), 3u);
}

TEST(MakeupBaseV2Filter, SequenceControlsReachThePlayers) {
    RecordingPart part;
    EXPECT_FALSE(part.seek(0, 4)) << "no player yet";
    VRC::SharePtr<FakeProcessor> sequence(new FakeProcessor());
    VRC::SharePtr<FakeProcessor> blend(new FakeProcessor());
    part.setSequenceProcessor(VQE::MakeupV2::RESOURCES_SEQUENCE, sequence.get());
    EXPECT_FALSE(part.seek(1, 4)) << "no blend player";
    EXPECT_EQ(sequence->lastFrame, -1);
    part.setSequenceProcessor(VQE::MakeupV2::RESOURCES_BLEND, blend.get());
    EXPECT_TRUE(part.seek(1, 4));
    EXPECT_EQ(blend->lastFrame, 4);
    EXPECT_EQ(sequence->lastFrame, -1);

    EXPECT_TRUE(part.pause());
    EXPECT_FALSE(part.isPlay());
    EXPECT_EQ(sequence->getPauseMask() & 1u, 1u);
    EXPECT_TRUE(part.play());
    EXPECT_TRUE(part.isPlay());
    EXPECT_EQ(sequence->getPauseMask() & 1u, 0u);
    EXPECT_TRUE(part.playClip(2.5f));
    EXPECT_FLOAT_EQ(blend->playLoops, 2.5f);
    EXPECT_TRUE(part.hide());
    EXPECT_FALSE(part.isShow());
    EXPECT_FALSE(sequence->isAppear());
    EXPECT_TRUE(part.show());
    EXPECT_TRUE(blend->isAppear());
}

TEST(MakeupBaseV2Filter, FloatUniforms) {
    RecordingPart part;
    EXPECT_FLOAT_EQ(part.getFloat("intensity"), 0.f);
    float v = 0.6f;
    part.setIntensity(v);
    EXPECT_FLOAT_EQ(part.getIntensityValue(), 0.6f);
    EXPECT_FLOAT_EQ(part.getFloat("intensity"), 0.6f);
    part.updateFloat(0.2f, "intensity");
    EXPECT_FLOAT_EQ(part.getFloat("intensity"), 0.2f);
    EXPECT_FLOAT_EQ(part.getFloat("missing"), 0.f);
}

TEST(BufferedTextureV2, SwapsTheRoles) {
    VRC::SharePtr<VRC::Texture> a(new VRC::Texture("a")), b(new VRC::Texture("b"));
    BufferedTextureV2 buffer;
    EXPECT_FALSE(buffer.getInputTexture());
    buffer.reset(a.get(), b.get());
    EXPECT_EQ(buffer.getInputTexture().get(), a.get());
    EXPECT_EQ(buffer.getOutputTexture().get(), b.get());
    buffer.swap();
    EXPECT_EQ(buffer.getInputTexture().get(), b.get());
    EXPECT_EQ(buffer.getOutputTexture().get(), a.get());
    buffer.swap();
    EXPECT_EQ(buffer.getInputTexture().get(), a.get());
    BufferedTextureV2 copy = buffer;
    copy.swap();
    EXPECT_EQ(copy.getInputTexture().get(), b.get());
    EXPECT_EQ(buffer.getInputTexture().get(), a.get());
    buffer.reset(b.get(), a.get());
    EXPECT_EQ(buffer.getIndex(), 0);
    EXPECT_EQ(buffer.getInputTexture().get(), b.get());
}

class GlMakeupPartBaseTest : public chain_test::GlEngineTest {};

TEST_F(GlMakeupPartBaseTest, RenderCommandsReuseTheirProgramAndDraw) {
    const char* vs = "attribute vec3 attPosition;\nvoid main() { gl_Position = vec4(attPosition, 1.0); }\n";
    const char* fs = "precision mediump float;\nuniform mat4 uColour;\n"
                     "void main() { gl_FragColor = uColour[0]; }\n";
    RecordingPart part;
    part.attachMakeupSharedObject(m_engine.get(), nullptr, "/pkg/", nullptr);
    VRC::SharePtr<VRC::VertexIndexSource> quad = m_engine->getVertexIndexSourceManager()->createVertexIndexSource(
        VQE::VQEImageProcessFilter::vertexList(), {0, 1, 2, 1, 3, 2}, {}, {}, {});
    VRC::SharePtr<VRC::Texture> target;
    const VRC::Viewport viewport(0, 0, 8, 4);
    VRC::SharePtr<VRC::RenderCommand> first = part.createRenderCmd(viewport, "part", target, quad, vs, fs, false);
    ASSERT_TRUE(first);
    ASSERT_TRUE(target);
    EXPECT_EQ(target->getWidth(), 8u);
    EXPECT_EQ(target->getHeight(), 4u);
    ASSERT_TRUE(m_engine->getProgramManager()->getProgram("part_program"));

    VRC::SharePtr<VRC::Texture> same = target;
    // A broken source is never compiled: the registered program is reused.
    VRC::SharePtr<VRC::RenderCommand> second =
        part.createRenderCmd(viewport, "part", same, quad, "not glsl", "not glsl", false);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->m_renderState->m_program.get(), first->m_renderState->m_program.get());
    EXPECT_EQ(same.get(), target.get());
    EXPECT_FALSE(first->m_renderState->m_graphicsState.m_blend);

    VRC::Mat4 colour;
    colour.set(0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0);  // column 0 = (0, 1, 0, 1)
    MakeupBaseV2Filter::addUniform(*first, "uColour", colour);
    MakeupBaseV2Filter::addUniform(*first, "uColour", colour);  // the second call rebinds
    MakeupBaseV2Filter::addSampler(*first, "unused", target);
    MakeupBaseV2Filter::addSampler(*first, "unused", VRC::SharePtr<VRC::Texture>());
    m_engine->pushCommand(first.get(), VRC::RenderCommandQueue::RT_OPAQUE);
    m_engine->render();
    const std::vector<unsigned char> pixels = read(target.get());
    for (size_t i = 0; i < pixels.size(); i += 4) {
        ASSERT_EQ(pixels[i + 0], 0);
        ASSERT_EQ(pixels[i + 1], 255);
        ASSERT_EQ(pixels[i + 3], 255);
    }
    CALV_EXPECT_NO_GL_ERROR();
}

TEST_F(GlMakeupPartBaseTest, PooledTexturesAreMarkedOccupied) {
    RecordingPart part;
    EXPECT_FALSE(part.createEmptyTexture(4, 4, "t", false)) << "no engine";
    part.attachMakeupSharedObject(m_engine.get(), nullptr, "", nullptr);
    EXPECT_FALSE(part.createEmptyTexture(0, 4, "t", false));
    VRC::SharePtr<VRC::Texture> pooled = part.createEmptyTexture(4, 4, "pooled", true);
    ASSERT_TRUE(pooled);
    EXPECT_EQ(pooled->occupyCount(), 1);
    pooled->reduceOccupy();
    VRC::SharePtr<VRC::Texture> made = part.createEmptyTexture(4, 2, "made", false);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->occupyCount(), 0);
    EXPECT_EQ(made->getHeight(), 2u);
}

}  // namespace
