// Brush passes of a general effect on a real engine, reached through the
// feature as the composer brush calls and package scripts reach them: which
// passes a call visits, what a parameter record changes, the brush images,
// the pass names handed back, and strokes drawn into the pass output and the
// frame against a CPU reference.

#include <gtest/gtest.h>
#include <lua.hpp>

#include <memory>
#include <string>
#include <vector>

#include "effect/Features/Brush2D/filter/Brush2DFilter.h"
#include "effect/Features/Brush2D/model/Brush2DLayer.h"
#include "effect/Features/Brush2D/model/Brush2DParameters.h"
#include "effect/Features/Brush2D/tests/Brush2DSpriteReference.h"
#include "effect/Features/GeneralEffect/GeneralEffectFeature.h"
#include "effect/Features/GeneralEffect/GeneralEffectFilter.h"
#include "effect/Features/GeneralEffect/LuaBrush2dParam.h"
#include "effect/api/vqe_effect_composer_api.h"
#include "effect/base/FeatureRegisterConfig.h"
#include "effect/effect_framework/luasystem/binding/ScriptBinding.h"
#include "effect/effect_framework/luasystem/tests/LuaTestSupport.h"
#include "effect/effect_framework/protocol/tests/GlChainTestSupport.h"
#include "render_core/core/CBundle.h"
#include "render_core/testing/LogCapture.h"

using namespace VQE;

namespace {

const std::string kEffectDir =
    std::string(CALV_SOURCE_DIR) + "/effect/Features/GeneralEffect/resources/brush_paint/paint/effect/";
const std::string kImageDir = std::string(CALV_SOURCE_DIR) + "/effect/Features/Face2D/resources/face2d/sticker/bg/";
constexpr unsigned W = 96;
constexpr unsigned H = 64;
const VRC::Vec4 kColour(1.0f, 0.5f, 0.25f, 1.0f);

std::shared_ptr<vqe_general_effect_texture_st> image(const char* name) {
    auto u = std::make_shared<vqe_general_effect_texture_st>();
    u->name = name;
    u->type = GENERAL_UNIFORM_TEXTURE;
    u->paths = {kImageDir + "bg_000.png"};
    u->textures.assign(1, nullptr);
    u->loadFlags.assign(1, true);
    return u;
}

std::shared_ptr<vqe_general_effect_info_st> brushPass(const std::string& name, bool enabled = true) {
    auto p = std::make_shared<vqe_general_effect_info_st>();
    p->directory = kEffectDir;
    p->name = name;
    p->filterType = GE_PASS_BRUSH;
    vqe_brush_info_st& b = p->brush;
    b.defaultEnable = enabled;
    b.outputMode = 2;
    b.doUndoRedo = true;
    b.fitMultiScale = false;
    b.lineWidth = 12.0f;
    b.lineSpacing = 1.0f;
    b.featherWidth = 3.0f;
    b.speedInfluence = 0.0f;
    b.color = kColour;
    return p;
}

// The last pass: the first pass's output over the frame.
std::shared_ptr<vqe_general_effect_info_st> compositePass(const std::string& brush) {
    auto p = std::make_shared<vqe_general_effect_info_st>();
    p->directory = kEffectDir;
    p->name = "composite";
    p->inputEffect = {brush};
    p->vertexShader = "quad.vsh";
    p->fragmentShader = "composite.fsh";
    auto frame = std::make_shared<vqe_general_effect_base_st>();
    frame->name = "inputImageTexture";
    frame->type = GENERAL_UNIFORM_FILTER_INPUT;
    auto painted = std::make_shared<vqe_general_effect_base_st>();
    painted->name = "brushTexture";
    painted->type = GENERAL_UNIFORM_PASS_OUTPUT;
    painted->inputEffectIndex = 0;
    p->uniforms = {frame, painted};
    return p;
}

class GlGeneralEffectBrush : public calv_lua_test::LuaStateTest<chain_test::GlEngineTest> {
protected:
    static void SetUpTestSuite() { FeatureRegisterConfig::registerFeatures(); }
    void SetUp() override {
        chain_test::GlEngineTest::SetUp();
        if (IsSkipped()) return;
        LuaStateTest::SetUp();
        m_src = chain_test::pattern(W, H);
        m_input = upload(m_src, W, H, "frame");
        m_bundle.SetInt("display_width", W);
        m_bundle.SetInt("display_height", H);
    }
    void TearDown() override {
        m_feature.reset();
        m_input = nullptr;
        chain_test::GlEngineTest::TearDown();
    }
    // A feature whose filter runs these brush passes and the composite, drawn once.
    void make(std::vector<std::shared_ptr<vqe_general_effect_info_st>> brushes) {
        m_feature = std::make_unique<GeneralEffectFeature>();
        auto* filter = new GeneralEffectFilter();
        prepare(*filter, "ge", W, H);
        auto* config = new vqe_general_effect_st();
        config->resourceDir = kImageDir;
        config->needblend = false;
        const std::string first = brushes.empty() ? std::string() : brushes.front()->name;
        config->passes = std::move(brushes);
        config->passes.push_back(compositePass(first));
        filter->setParam(config);
        m_feature->attachProtocol(filter);
        m_filter = filter;
        frame();
        ASSERT_TRUE(m_filter->isReady());
    }
    void frame() {
        m_engine->getRenderDevice()->prepare();
        m_filter->setInputTexture(m_input.get(), 0);
        m_filter->processNewFrame(m_bundle, 0);
        CALV_EXPECT_NO_GL_ERROR();
    }
    Brush2DParametersSt params(const std::string& pass) {
        Brush2DParametersSt p;
        EXPECT_TRUE(m_filter->getBrush2DParameters(pass, p)) << pass;
        return p;
    }
    static std::vector<std::string> passNames(int n) {
        std::vector<std::string> names;
        for (int i = 0; i < n; ++i) names.push_back("brush" + std::to_string(i));
        return names;
    }

    std::vector<unsigned char> m_src;
    VRC::SharePtr<VRC::Texture> m_input;
    VRC::CBundle m_bundle;
    std::unique_ptr<GeneralEffectFeature> m_feature;
    GeneralEffectFilter* m_filter = nullptr;
};

// ---------------------------------------------------------------- visits

TEST_F(GlGeneralEffectBrush, AllPassesReachTheEnabledOnesAndWarnAboutTheRest) {
    make({brushPass("on"), brushPass("off", false)});
    vqe_brush2d_param_st record{};
    record.validMask = 1u << 0;
    record.strokeSize = 20.0f;
    calv_test::LogCapture log;
    EXPECT_TRUE(m_feature->setBrush2DParameters("", &record));
    EXPECT_EQ(log.count("setBrush2DParameters: brush2d filter off is disabled!"), 1) << log.text();
    EXPECT_EQ(params("on").strokeSize, 20.0f);
    EXPECT_EQ(params("off").strokeSize, 12.0f);

    // Enabling reaches every pass; then both take the parameters.
    EXPECT_TRUE(m_feature->setBrush2DEnabled("", true));
    record.strokeSize = 5.0f;
    EXPECT_TRUE(m_feature->setBrush2DParameters("", &record));
    EXPECT_EQ(params("off").strokeSize, 5.0f);
    // A name that is no brush pass reaches nothing.
    EXPECT_FALSE(m_feature->setBrush2DParameters("composite", &record));
    EXPECT_FALSE(m_feature->clearBrush2DStrokes("nothing"));

    // With every pass disabled nothing is applied.
    EXPECT_TRUE(m_feature->setBrush2DEnabled("", false));
    EXPECT_FALSE(m_feature->setBrush2DParameters("", &record));
    EXPECT_FALSE(m_feature->undoBrush2DStroke(""));
    vqe_brush2d_param_st read{};
    read.validMask = 1u << 0;
    EXPECT_FALSE(m_feature->getBrush2DParameters("", &read));
}

TEST_F(GlGeneralEffectBrush, ARecordChangesOnlyTheFieldsItsMaskMarks) {
    make({brushPass("a")});
    const Brush2DParametersSt before = params("a");
    vqe_brush2d_param_st record{};
    record.validMask = 1u << 0;
    record.strokeSize = 20.0f;
    record.strokeStep = 99.0f;
    record.brushType = 4;
    record.colour[0] = 0.1f;
    ASSERT_TRUE(m_feature->setBrush2DParameters("a", &record));
    const Brush2DParametersSt after = params("a");
    EXPECT_EQ(after.strokeSize, 20.0f);
    EXPECT_EQ(after.strokeStep, before.strokeStep);
    EXPECT_EQ(after.featherSize, before.featherSize);
    EXPECT_EQ(after.extraFlag, before.extraFlag);
    EXPECT_EQ(after.speedInfluence, before.speedInfluence);
    EXPECT_EQ(after.noiseInfluence, before.noiseInfluence);
    EXPECT_EQ(after.orient, before.orient);
    EXPECT_EQ(after.useOrientation, before.useOrientation);
    EXPECT_EQ(after.brushType, before.brushType);
    EXPECT_EQ(after.curveType, before.curveType);
    EXPECT_EQ(after.colour, before.colour);

    // Read back: only the marked fields are written, the mask is kept.
    vqe_brush2d_param_st read{};
    read.validMask = (1u << 0) | (1u << 2) | (1u << 10);
    read.strokeStep = -1.0f;
    ASSERT_TRUE(m_feature->getBrush2DParameters("a", &read));
    EXPECT_EQ(read.strokeSize, 20.0f);
    EXPECT_EQ(read.featherSize, 3.0f);
    EXPECT_EQ(read.colour[1], 0.5f);
    EXPECT_EQ(read.strokeStep, -1.0f);
    EXPECT_EQ(read.validMask, (1u << 0) | (1u << 2) | (1u << 10));
}

TEST_F(GlGeneralEffectBrush, ImagePathsSetTheImagesOfTexturesInUse) {
    auto pass = brushPass("a");
    pass->uniforms = {image("sampler"), image("mask")};
    make({pass});
    auto pathsOf = [&](const char* name) {
        auto* u = dynamic_cast<vqe_general_effect_texture_st*>(m_filter->getUniform("a", 1, name));
        EXPECT_NE(u, nullptr) << name;
        return u ? u->paths : std::vector<std::string>();
    };
    const std::vector<std::string> original = pathsOf("sampler");

    vqe_brush2d_param_st record{};
    record.brushType = 1;
    record.samplerPath = "bg_001.png";
    record.maskPath = "bg_002.png";
    record.validMask = (1u << 8) | (1u << 11) | (1u << 12);
    ASSERT_TRUE(m_feature->setBrush2DParameters("a", &record));
    EXPECT_EQ(params("a").brushType, 1);
    EXPECT_EQ(pathsOf("sampler"), std::vector<std::string>{kImageDir + "bg_001.png"});
    // The mask is not in use (brushType 1): its image stays.
    EXPECT_EQ(pathsOf("mask"), original);

    // A set bit with no path sets no image.
    record.samplerPath = nullptr;
    ASSERT_TRUE(m_feature->setBrush2DParameters("a", &record));
    EXPECT_EQ(pathsOf("sampler"), std::vector<std::string>{kImageDir + "bg_001.png"});
    // The frame after: the brush draws with the sampler of the pass.
    frame();
    EXPECT_NE(params("a").samplerTexture.get(), nullptr);
    EXPECT_EQ(params("a").maskTexture.get(), nullptr);
}

TEST_F(GlGeneralEffectBrush, NamesOfAllPassesFillAtMostFiveSlots) {
    std::vector<std::shared_ptr<vqe_general_effect_info_st>> passes;
    for (const std::string& name : passNames(7)) passes.push_back(brushPass(name, name != "brush1"));
    make(passes);
    std::vector<std::string> listed;
    m_filter->getAllBrush2DFilterName(listed);
    EXPECT_EQ(listed, passNames(7));

    vqe_brush2d_param_st read{};
    read.validMask = (1u << 0) | (1u << 14);
    calv_test::LogCapture log;
    EXPECT_TRUE(m_feature->getBrush2DParameters("", &read));
    EXPECT_EQ(read.strokeSize, 12.0f);
    ASSERT_EQ(read.filterNameCount, 5);
    for (int i = 0; i < 5; ++i) EXPECT_STREQ(read.filterNames[i], passNames(7)[i].c_str());
    EXPECT_EQ(log.count("the total number of brush2d filter is out of range,make sure it's not more than 5 !"), 1)
        << log.text();
}

TEST_F(GlGeneralEffectBrush, ANameTooLongForItsSlotStopsTheNames) {
    make({brushPass("first"), brushPass(std::string(300, 'n')), brushPass("third")});
    vqe_brush2d_param_st read{};
    read.validMask = 1u << 14;
    calv_test::LogCapture log;
    EXPECT_TRUE(m_feature->getBrush2DParameters("", &read));
    EXPECT_EQ(read.filterNameCount, 1);
    EXPECT_STREQ(read.filterNames[0], "first");
    EXPECT_EQ(log.count("is out of range,make sure it's not more than 255 !"), 1) << log.text();

    // A name of exactly 255 bytes fits with its terminator.
    make({brushPass(std::string(255, 'm'))});
    vqe_brush2d_param_st fits{};
    fits.validMask = 1u << 14;
    EXPECT_TRUE(m_feature->getBrush2DParameters("", &fits));
    EXPECT_EQ(fits.filterNameCount, 1);
    EXPECT_EQ(std::string(fits.filterNames[0]), std::string(255, 'm'));
}

TEST_F(GlGeneralEffectBrush, WithoutBrushPassesEveryOperationAnswersFalse) {
    make({});
    calv_test::LogCapture log;
    vqe_brush2d_param_st record{};
    vqe_brush2d_redo_undo_st state{};
    float rgba[4] = {1, 1, 1, 1};
    bool overlapped = true;
    EXPECT_FALSE(m_feature->setBrush2DEnabled("", true));
    EXPECT_FALSE(m_feature->setBrush2DParameters("", &record));
    EXPECT_FALSE(m_feature->getBrush2DParameters("", &record));
    EXPECT_FALSE(m_feature->clearBrush2DStrokes(""));
    EXPECT_FALSE(m_feature->undoBrush2DStroke("x"));
    EXPECT_FALSE(m_feature->redoBrush2DStroke(""));
    EXPECT_FALSE(m_feature->getBrush2DStrokes("", &state));
    EXPECT_FALSE(m_feature->setBrush2DStrokes("", &state, false));
    EXPECT_FALSE(m_feature->setBrush2DStrokesAlpha("", rgba, 4));
    EXPECT_FALSE(m_feature->getComposerBrush2DOverlapped("", rgba, overlapped));
    EXPECT_FALSE(m_feature->getBrush2DIncBBox());
    EXPECT_EQ(log.count(": current feature has no brush2d filter!"), 10) << log.text();
    EXPECT_EQ(log.count("undoBrush2DStroke : current feature has no brush2d filter!"), 1);
}

// ---------------------------------------------------------------- strokes

TEST_F(GlGeneralEffectBrush, AStrokeShowsInThePassOutputAndTheFrame) {
    make({brushPass("a")});
    Brush2DFilter* brush = m_filter->brushFilter("a");
    ASSERT_NE(brush, nullptr);
    const std::vector<VRC::Vec2> points = {VRC::Vec2(0.15f, 0.3f), VRC::Vec2(0.35f, 0.6f), VRC::Vec2(0.6f, 0.4f),
                                           VRC::Vec2(0.85f, 0.7f)};
    brush->createStrokeOnLayer();
    for (const VRC::Vec2& p : points) {
        brush->appendPointOnLastStroke(p);
        frame();
    }
    const Brush2DStroke* stroke = brush->getLayer()->getActiveStroke();
    ASSERT_NE(stroke, nullptr);
    ASSERT_GT(stroke->sampleCount(), 50);
    std::vector<bool> rim;
    const std::vector<unsigned char> expected = brush2d_test::spriteReference(*stroke, W, H, rim);

    const std::vector<unsigned char> pass = read(m_filter->passOutput("a"));
    const std::vector<unsigned char> out = read(m_filter->getOutputTexture());
    int full = 0;
    for (unsigned i = 0; i < W * H; ++i) {
        ASSERT_NEAR(pass[i * 4 + 3], expected[i * 4 + 3], 2) << i;
        if (expected[i * 4 + 3] == 255) {
            ++full;
            for (int c = 0; c < 3; ++c) EXPECT_NEAR(out[i * 4 + c], expected[i * 4 + c], 2) << i;
        } else if (expected[i * 4 + 3] == 0 && pass[i * 4 + 3] == 0) {
            for (int c = 0; c < 4; ++c) EXPECT_NEAR(out[i * 4 + c], m_src[i * 4 + c], 1) << i;
        }
    }
    EXPECT_GT(full, 200);

    // Undo through the feature takes it from the frame, redo brings it back.
    EXPECT_TRUE(m_feature->undoBrush2DStroke(""));
    frame();
    EXPECT_EQ(read(m_filter->getOutputTexture()), m_src);
    EXPECT_TRUE(m_feature->redoBrush2DStroke("a"));
    frame();
    for (unsigned i = 0; i < W * H; ++i) ASSERT_NEAR(read(m_filter->passOutput("a"))[i * 4 + 3], pass[i * 4 + 3], 2);

    // A new size reaches the brush, which draws at once into the pass output.
    m_filter->setViewport(VRC::Viewport(0, 0, W / 2, H / 2));
    EXPECT_EQ(brush->getViewport().m_width, W / 2);
    EXPECT_EQ(m_filter->passOutput("a"), brush->getOutputTexture());
}

// ---------------------------------------------------------------- scripts

TEST_F(GlGeneralEffectBrush, ScriptsSetAndReadParametersThroughTheHolder) {
    make({brushPass("a")});
    script::pushBaseLuaObject(L, m_feature.get());
    lua_setglobal(L, "fx");
    EXPECT_EQ(calv_lua_test::run(L, "p = Calvorine.LuaBrush2dParam() p:setStrokeSize(30) p:setBrushColor(0, 1, 0, 1) "
                                    "return tostring(fx:setBrush2DParameters('a', p:getAllParams()))"),
              "true");
    EXPECT_EQ(params("a").strokeSize, 30.0f);
    EXPECT_EQ(params("a").colour, VRC::Vec4(0, 1, 0, 1));
    // All marked fields were applied: the zero-filled ones too.
    EXPECT_EQ(params("a").featherSize, 0.0f);
    EXPECT_EQ(calv_lua_test::run(L, "q = Calvorine.LuaBrush2dParam() q:getAllParams() "
                                    "local ok = fx:getBrush2DParameters('', q) return tostring(ok)"),
              "true");
    auto* q = calv_lua_test::globalObject<LuaBrush2dParam>(L, "q");
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->record.strokeSize, 30.0f);
    EXPECT_EQ(calv_lua_test::run(L, "return tostring(fx:getBrush2DIncBBox())"), "false");
}

}  // namespace
