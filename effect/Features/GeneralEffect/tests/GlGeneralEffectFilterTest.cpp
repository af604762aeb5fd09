// The general-effect filter on a real engine: shader passes into the output,
// pass outputs read by later passes, grab passes, geometry overrides, build
// failures and the pass viewport table.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "effect/Features/Brush2D/filter/Brush2DFilter.h"
#include "effect/Features/GeneralEffect/GeneralEffectFilter.h"
#include "effect/Features/GeneralEffect/GrabFrameFilter.h"
#include "effect/Features/GeneralEffect/RCResultAlgorithm.h"
#include "effect/base/RenderCache.h"
#include "effect/effect_framework/algorithm/AlgorithmResultFace.h"
#include "effect/effect_framework/algorithm/AlgorithmResultHand.h"
#include "effect/effect_framework/algorithm/AlgorithmResultHeadSeg.h"
#include "effect/effect_framework/algorithm/AlgorithmResultMatting.h"
#include "effect/effect_framework/algorithm/AlgorithmResultPetFace.h"
#include "effect/effect_framework/algorithm/AlgorithmResultSkeleton.h"
#include "effect/effect_framework/protocol/tests/GlChainTestSupport.h"
#include "effect/effect_framework/protocol/tests/ProtocolTestSupport.h"
#include "render_core/core/CBundle.h"

using namespace VQE;

namespace {

const std::string kDir = std::string(CALV_SOURCE_DIR) + "/effect/Features/GeneralEffect/tests/data/ge_filter/";

std::shared_ptr<vqe_general_effect_base_st> input(const char* name) {
    auto u = std::make_shared<vqe_general_effect_base_st>();
    u->name = name;
    u->type = GENERAL_UNIFORM_FILTER_INPUT;
    return u;
}
std::shared_ptr<vqe_general_effect_base_st> passInput(const char* name, int index) {
    auto u = std::make_shared<vqe_general_effect_base_st>();
    u->name = name;
    u->type = GENERAL_UNIFORM_PASS_OUTPUT;
    u->inputEffectIndex = index;
    return u;
}
std::shared_ptr<vqe_general_effect_base_st> vec4(const char* name, const VRC::Vec4& v) {
    auto u = std::make_shared<vqe_general_effect_Vec4_st>();
    u->name = name;
    u->type = GENERAL_UNIFORM_VEC4;
    u->data = {v};
    return u;
}
std::shared_ptr<vqe_general_effect_base_st> texel(const char* name) {
    auto u = std::make_shared<vqe_general_effect_base_st>();
    u->name = name;
    u->type = GENERAL_UNIFORM_TEXEL_WIDTH;
    return u;
}
std::shared_ptr<vqe_general_effect_info_st> shaderPass(const std::string& name, const std::string& fragment,
                                                       const std::string& dir = kDir) {
    auto p = std::make_shared<vqe_general_effect_info_st>();
    p->directory = dir;
    p->name = name;
    p->vertexShader = "quad.vsh";
    p->fragmentShader = fragment;
    return p;
}

const VRC::Vec4 kTint(0.5f, 1.0f, 0.25f, 1.0f);
constexpr unsigned W = 16;
constexpr unsigned H = 8;

class GlGeneralEffectFilter : public chain_test::GlEngineTest {
protected:
    void SetUp() override {
        GlEngineTest::SetUp();
        if (IsSkipped()) return;
        m_src = chain_test::pattern(W, H);
        m_input = upload(m_src, W, H, "frame");
        m_bundle.SetInt("display_width", W);
        m_bundle.SetInt("display_height", H);
    }
    void TearDown() override {
        m_filter.reset();
        m_input = nullptr;
        GlEngineTest::TearDown();
    }
    vqe_general_effect_st* make(std::vector<std::shared_ptr<vqe_general_effect_info_st>> passes) {
        m_filter = std::make_unique<GeneralEffectFilter>();
        prepare(*m_filter, "ge", W, H);
        m_filter->setEffectInterface(&m_effect);
        auto* config = new vqe_general_effect_st();
        config->passes = std::move(passes);
        config->needblend = false;
        m_filter->setParam(config);
        m_filter->setInputTexture(m_input.get(), 0);
        return config;
    }
    void frame(double t = 0.0, double dt = 0.033) {
        m_bundle.SetDouble("effect_frame_time_stamp", t);
        m_bundle.SetDouble("delta_frame_time_stamp", dt);
        m_filter->setInputTexture(m_input.get(), 0);
        m_filter->processNewFrame(m_bundle, 0);
    }
    std::vector<unsigned char> blurred(const std::vector<unsigned char>& src) {
        std::vector<unsigned char> out(src.size());
        for (unsigned y = 0; y < H; ++y)
            for (unsigned x = 0; x < W; ++x)
                for (int c = 0; c < 4; ++c) {
                    int sum = 0;
                    for (int d = -1; d <= 1; ++d) {
                        const int xx = std::min(std::max(static_cast<int>(x) + d, 0), static_cast<int>(W) - 1);
                        sum += src[(y * W + xx) * 4 + c];
                    }
                    out[(y * W + x) * 4 + c] = static_cast<unsigned char>(std::lround(sum / 3.0));
                }
        return out;
    }

    protocol_test::FakeEffect m_effect;
    std::unique_ptr<GeneralEffectFilter> m_filter;
    std::vector<unsigned char> m_src;
    VRC::SharePtr<VRC::Texture> m_input;
    VRC::CBundle m_bundle;
};

TEST_F(GlGeneralEffectFilter, ASinglePassDrawsStraightIntoTheOutput) {
    auto pass = shaderPass("tint", "tint.fsh");
    pass->uniforms = {input("inputImageTexture"), vec4("uTint", kTint)};
    make({pass});
    frame();
    ASSERT_TRUE(m_filter->isReady());
    EXPECT_EQ(m_filter->passOutputCount(), 0u);
    ASSERT_NE(m_filter->getOutputTexture(), nullptr);
    expectImage(read(m_filter->getOutputTexture()), chain_test::tinted(m_src, kTint), W, H, 2, "ge_single");
    CALV_EXPECT_NO_GL_ERROR();
}

TEST_F(GlGeneralEffectFilter, BlurThenTintMatchesTheCpuReference) {
    for (int firstType : {static_cast<int>(GE_PASS_SHADER), 3}) {
        auto blur = shaderPass("blur", "blur.fsh");
        blur->filterType = firstType;  // 3 is unknown: logged, drawn as a shader pass
        blur->uniforms = {input("inputImageTexture"), texel("texelWidth")};
        auto tint = shaderPass("tint", "tint.fsh");
        tint->inputEffect = {"blur"};
        tint->uniforms = {passInput("inputImageTexture", 0), vec4("uTint", kTint)};
        make({blur, tint});
        frame();
        ASSERT_NE(m_filter->passOutput("blur"), nullptr);
        expectImage(read(m_filter->getOutputTexture()), chain_test::tinted(blurred(m_src), kTint), W, H, 2,
                    "ge_blur_tint");
    }
    CALV_EXPECT_NO_GL_ERROR();
}

TEST_F(GlGeneralEffectFilter, TargetNameRedirectsAPass) {
    auto colour = [](const char* name, const VRC::Vec4& v) {
        auto p = shaderPass(name, "vec4out.fsh");
        p->uniforms = {vec4("uValue", v)};
        return p;
    };
    struct Case {
        const char* target;
        bool aDrawsItsOwn;  // "a" renders into its own texture
        bool lastSeesRed;   // the last pass, sampling "b", sees a's colour
    } cases[] = {{"", true, false}, {"nothing", true, false}, {"b", false, true}, {"last", false, false}};
    for (const Case& c : cases) {
        auto b = colour("b", VRC::Vec4(0, 0, 1, 1));
        auto a = colour("a", VRC::Vec4(1, 0, 0, 1));
        a->targetName = c.target;
        auto last = shaderPass("last", "tint.fsh");
        last->inputEffect = {"b"};
        last->uniforms = {passInput("inputImageTexture", 0), vec4("uTint", VRC::Vec4(1, 1, 1, 1))};
        make({b, a, last});
        frame();
        const std::vector<unsigned char> own = read(m_filter->passOutput("a"));
        EXPECT_EQ(own[0] == 255 && own[3] == 255, c.aDrawsItsOwn) << c.target;
        const std::vector<unsigned char> out = read(m_filter->getOutputTexture());
        EXPECT_EQ(out[0] == 255 && out[2] == 0, c.lastSeesRed) << c.target;
        if (!c.lastSeesRed) EXPECT_EQ(out[2], 255) << c.target;
    }
    CALV_EXPECT_NO_GL_ERROR();
}

TEST_F(GlGeneralEffectFilter, GrabPassesReadTheInputOrTheFirstNamedPass) {
    auto a = shaderPass("a", "tint.fsh");
    a->uniforms = {input("inputImageTexture"), vec4("uTint", kTint)};
    auto own = std::make_shared<vqe_general_effect_info_st>();
    own->name = "g_own";
    own->filterType = GE_PASS_GRAB_FRAME;
    auto named = std::make_shared<vqe_general_effect_info_st>();
    named->name = "g_named";
    named->filterType = GE_PASS_GRAB_FRAME;
    named->inputEffect = {"a", "b"};
    auto last = shaderPass("last", "tint.fsh");
    last->uniforms = {input("inputImageTexture"), vec4("uTint", kTint)};
    make({a, own, named, last});
    frame();
    ASSERT_NE(m_filter->grabFilter("g_own"), nullptr);
    EXPECT_EQ(m_filter->grabFilter("g_own")->getMainInputTexture(), m_input.get());
    EXPECT_EQ(m_filter->grabFilter("g_named")->getMainInputTexture(), m_filter->passOutput("a"));
    const float rect[6] = {0.f, 0.f, 1.f, 1.f, 1.f, 1.f};
    EXPECT_TRUE(m_filter->pushCommandGrab("copy", rect, "g_named", VRC::PF_RGBA8));
    EXPECT_FALSE(m_filter->pushCommandGrab("copy", rect, "nothing", VRC::PF_RGBA8));
    EXPECT_FALSE(m_filter->pushCommandRemove("copy", nullptr));
    frame();
    auto* record = dynamic_cast<RCResultTexture*>(m_effect.cache.getRenderResult("copy").get());
    ASSERT_NE(record, nullptr);
    expectImage(read(record->getTexturePtr().get()), chain_test::tinted(m_src, kTint), W, H, 2, "ge_grab_named");
    m_filter.reset();  // the grab filters take their records along
    EXPECT_FALSE(m_effect.cache.getRenderResult("copy"));
}

TEST_F(GlGeneralEffectFilter, GeometrySettersAndTheirLimits) {
    auto pass = shaderPass("tint", "tint.fsh");
    pass->uniforms = {input("inputImageTexture"), vec4("uTint", kTint)};
    auto* config = make({pass});
    // Empty UVs give the default quad with the given draw mode.
    EXPECT_TRUE(m_filter->setVrcData("tint", 5, {VRC::Vec3(0, 0, 0)}, 3, {}, 2, {}));
    EXPECT_EQ(config->passes[0]->drawParam.drawCount, 4);
    EXPECT_EQ(config->passes[0]->drawParam.drawMode, 5);
    frame();
    expectImage(read(m_filter->getOutputTexture()), chain_test::tinted(m_src, kTint), W, H, 2, "ge_vrcdata");
    EXPECT_FALSE(m_filter->setVrcData("tint", 5, {}, 4, {}, 2, {}));  // step outside 1..3
    // A vertex step of 0 stores count 0; a step of 5 makes the frame fail.
    EXPECT_TRUE(m_filter->setRenderObject("tint", 5, {0, 0, 0, 0}, 0, {0, 0}, 2, {}));
    EXPECT_EQ(config->passes[0]->drawParam.drawCount, 0);
    EXPECT_TRUE(m_filter->setRenderObject("tint", 5, std::vector<float>(20, 0.f), 5, std::vector<float>(8, 0.f), 2, {}));
    EXPECT_FALSE(m_filter->draw(m_bundle));
    // A count larger than the stored UVs is cut to them.
    vqe_general_effect_vrcdraw_param_st p;
    p.valid = true;
    p.drawCount = 100;
    p.vertexStep = 3;
    p.uvStep = 2;
    p.vertices.assign(12, 0.f);
    p.uvs.assign(6, 0.f);
    VRC::SharePtr<VRC::RenderObject> object(new VRC::RenderObject());
    EXPECT_TRUE(GeneralEffectFilter::updateDrawParam(object.get(), p));
}

TEST_F(GlGeneralEffectFilter, RenderCacheMeshOverrideOutlivesItsRecord) {
    auto pass = shaderPass("tint", "tint.fsh");
    pass->uniforms = {input("inputImageTexture"), vec4("uTint", kTint)};
    make({pass});
    // The left half of the frame as two triangles.
    VRC::SharePtr<RCResultPixloopVertex> mesh(new RCResultPixloopVertex("mesh"));
    mesh->m_positions = {-1, -1, 0, 0, -1, 0, -1, 1, 0, 0, 1, 0};
    mesh->m_flow = {0, 0, 0.5f, 0, 0, 1, 0.5f, 1};
    mesh->m_indices = {0, 1, 2, 1, 3, 2};
    m_effect.cache.setRenderResult("mesh", VRC::SharePtr<RCResultBase>(mesh.get()));
    EXPECT_FALSE(m_filter->setAttributeFromRenderCache("tint", "missing"));
    ASSERT_TRUE(m_filter->setAttributeFromRenderCache("tint", "mesh"));
    m_effect.cache.removeRenderResult("mesh");
    for (int f = 0; f < 2; ++f) {
        frame();
        const std::vector<unsigned char> out = read(m_filter->getOutputTexture());
        // Left half: the left half of the frame, tinted; right half: cleared.
        EXPECT_EQ(out[(2 * W + 12) * 4 + 3], 0) << f;
        EXPECT_NEAR(out[(2 * W + 2) * 4 + 1], m_src[(2 * W + 2) * 4 + 1] * kTint.y, 2) << f;
    }
}

TEST_F(GlGeneralEffectFilter, AShaderThatFailsLeavesTheFilterUnreadyUntilItIsFixed) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "ge_filter_retry";
    std::filesystem::create_directories(dir);
    std::filesystem::copy_file(kDir + "quad.vsh", dir / "quad.vsh", std::filesystem::copy_options::overwrite_existing);
    std::filesystem::copy_file(kDir + "broken.fsh", dir / "tint.fsh", std::filesystem::copy_options::overwrite_existing);
    auto first = shaderPass("first", "tint.fsh", dir.string() + "/");
    first->uniforms = {input("inputImageTexture"), vec4("uTint", kTint)};
    auto last = shaderPass("last", "tint.fsh", dir.string() + "/");
    last->inputEffect = {"first"};
    last->uniforms = {passInput("inputImageTexture", 0), vec4("uTint", VRC::Vec4(1, 1, 1, 1))};
    make({first, last});
    frame();
    EXPECT_FALSE(m_filter->isReady());
    EXPECT_EQ(m_filter->passOutputCount(), 0u);  // the failed attempt left nothing behind
    std::filesystem::copy_file(kDir + "tint.fsh", dir / "tint.fsh", std::filesystem::copy_options::overwrite_existing);
    frame();
    EXPECT_TRUE(m_filter->isReady());
    expectImage(read(m_filter->getOutputTexture()), chain_test::tinted(m_src, kTint), W, H, 2, "ge_retry");
    std::filesystem::remove_all(dir);
}

TEST_F(GlGeneralEffectFilter, AViewportChangeRebuildsPassTargets) {
    auto blur = shaderPass("blur", "blur.fsh");
    blur->uniforms = {input("inputImageTexture"), texel("texelWidth")};
    auto tint = shaderPass("tint", "tint.fsh");
    tint->inputEffect = {"blur"};
    tint->uniforms = {passInput("inputImageTexture", 0), vec4("uTint", kTint)};
    make({blur, tint});
    frame();
    VRC::Texture* before = m_filter->passOutput("blur");
    ASSERT_NE(before, nullptr);
    m_filter->setViewport(VRC::Viewport(0, 0, W / 2, H / 2));
    VRC::Texture* after = m_filter->passOutput("blur");
    ASSERT_NE(after, nullptr);
    EXPECT_NE(after, before);
    EXPECT_EQ(after->getWidth(), W / 2);
    EXPECT_EQ(after->getHeight(), H / 2);
    frame();
    EXPECT_EQ(m_filter->getOutputTexture()->getWidth(), W / 2);
    CALV_EXPECT_NO_GL_ERROR();
}

TEST_F(GlGeneralEffectFilter, ExtraAttributesAreReplacedByName) {
    auto pass = shaderPass("tint", "tint.fsh");
    pass->drawParam.hasAttributes = true;
    pass->drawParam.attributes["attWeight"] = vqe_general_effect_vrcdraw_attribute_st{1, {1.f, 2.f}};
    auto* config = make({pass});
    auto& attribute = config->passes[0]->drawParam.attributes["attWeight"];
    EXPECT_TRUE(m_filter->setVrcAttributeData("tint", "attWeight", std::vector<float>{5.f, 6.f, 7.f}));
    EXPECT_EQ(attribute.data, (std::vector<float>{5.f, 6.f, 7.f}));
    EXPECT_EQ(attribute.step, 1);
    EXPECT_TRUE(m_filter->setVrcAttributeData("tint", "attWeight", std::vector<VRC::Vec3>{VRC::Vec3(1, 2, 3)}));
    EXPECT_EQ(attribute.data, (std::vector<float>{1.f, 2.f, 3.f}));
    EXPECT_EQ(attribute.step, 3);
    // Unknown passes and attributes change nothing and still answer true.
    EXPECT_TRUE(m_filter->setVrcAttributeData("tint", "missing", std::vector<float>{1.f}));
    EXPECT_TRUE(m_filter->setVrcAttributeData("other", "attWeight", std::vector<float>{1.f}));
    EXPECT_EQ(config->passes[0]->drawParam.attributes.count("missing"), 0u);
}

TEST_F(GlGeneralEffectFilter, AnUnpaintedBrushPassOutputsTransparentAndLeavesTheFrame) {
    auto brush = std::make_shared<vqe_general_effect_info_st>();
    brush->name = "brush";
    brush->filterType = GE_PASS_BRUSH;
    auto tint = shaderPass("tint", "tint.fsh");
    tint->uniforms = {input("inputImageTexture"), vec4("uTint", kTint)};
    make({brush, tint});
    for (int f = 0; f < 2; ++f) {
        frame();
        expectImage(read(m_filter->getOutputTexture()), chain_test::tinted(m_src, kTint), W, H, 2, "ge_brush");
    }
    ASSERT_NE(m_filter->brushFilter("brush"), nullptr);
    VRC::Texture* painted = m_filter->passOutput("brush");
    ASSERT_EQ(painted, m_filter->brushFilter("brush")->getOutputTexture());
    for (unsigned char v : read(painted)) EXPECT_EQ(v, 0);
    std::vector<std::string> names;
    m_filter->getAllBrush2DFilterName(names);
    EXPECT_EQ(names, std::vector<std::string>{"brush"});
}

TEST_F(GlGeneralEffectFilter, PackagesWithTheSameTagAndPassNamesKeepTheirOwnPrograms) {
    // A second package whose "tint.fsh" paints a constant colour.
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "ge_filter_other_package";
    std::filesystem::create_directories(dir);
    std::filesystem::copy_file(kDir + "quad.vsh", dir / "quad.vsh", std::filesystem::copy_options::overwrite_existing);
    std::filesystem::copy_file(kDir + "vec4out.fsh", dir / "tint.fsh",
                               std::filesystem::copy_options::overwrite_existing);
    auto first = shaderPass("tint", "tint.fsh");
    first->uniforms = {input("inputImageTexture"), vec4("uTint", kTint)};
    make({first});
    frame();
    expectImage(read(m_filter->getOutputTexture()), chain_test::tinted(m_src, kTint), W, H, 2, "ge_package_one");
    auto second = shaderPass("tint", "tint.fsh", dir.string() + "/");
    second->uniforms = {vec4("uValue", VRC::Vec4(0, 1, 0, 1))};
    make({second});  // same tag "ge", same pass name
    frame();
    std::vector<unsigned char> green(W * H * 4, 0);
    for (size_t i = 0; i < green.size(); i += 4) green[i + 1] = green[i + 3] = 255;
    expectImage(read(m_filter->getOutputTexture()), green, W, H, 1, "ge_package_two");
    std::filesystem::remove_all(dir);
}

TEST_F(GlGeneralEffectFilter, NoPassesIsReadyAtOnceAndPassesTheFrameThrough) {
    make({});
    std::vector<std::string> journal;
    protocol_test::ProbeNode next("next", &journal);
    m_filter->addTarget(&next, 0);
    frame();
    EXPECT_TRUE(m_filter->isReady());
    ASSERT_FALSE(journal.empty());
    EXPECT_EQ(journal.front(), "next input 0 frame");
    m_filter->removeAllTargets();
    next.setInputTexture(nullptr, 0);
}

TEST(GeneralEffectViewport, AdjustTable) {
    struct Case {
        int mode;
        unsigned w, h, W, H, ew, eh;
    } cases[] = {
        {1, 360, 640, 1080, 1920, 360, 640}, {1, 360, 640, 540, 960, 270, 480},
        {2, 100, 50, 720, 1280, 100, 177},   {3, 50, 100, 720, 1280, 56, 100},
        {2, 100, 50, 0, 1280, 100, 50},      {3, 50, 100, 720, 0, 50, 100},
        {0, 33, 44, 720, 1280, 33, 44},
    };
    for (const Case& c : cases) {
        vqe_general_effect_info_st pass;
        pass.hasViewport = true;
        pass.viewportMode = c.mode;
        pass.viewport = VRC::Viewport(0, 0, c.w, c.h);
        const VRC::Viewport out = GeneralEffectFilter::getViewportAdjust(pass, c.W, c.H);
        EXPECT_EQ(out.m_width, c.ew) << c.mode << " " << c.W << "x" << c.H;
        EXPECT_EQ(out.m_height, c.eh) << c.mode << " " << c.W << "x" << c.H;
    }
    vqe_general_effect_info_st fraction;
    fraction.viewportMode = 4;
    fraction.viewportRect = VRC::Vec4(0.f, 0.f, 0.5f, 0.25f);
    const VRC::Viewport out = GeneralEffectFilter::getViewportAdjust(fraction, 720, 1280);
    EXPECT_EQ(out.m_width, 360u);
    EXPECT_EQ(out.m_height, 320u);
}

TEST(GeneralEffectUniformIndex, SequencesAdvanceByFrequencyOrFrame) {
    vqe_general_effect_float_st u;
    u.data = {0.1f, 0.2f, 0.3f};
    u.dataRefreshFrequency = 0;
    std::vector<int> shown;
    for (int f = 0; f < 4; ++f) {
        shown.push_back(static_cast<int>(u.currentIndex));
        u.updateCurIndex(3, 0.033);
    }
    EXPECT_EQ(shown, (std::vector<int>{0, 1, 2, 0}));
    u.currentIndex = 0;
    u.updateCurIndex(3, 0.0);
    EXPECT_EQ(u.currentIndex, 0.0);  // no time passed
    u.dataRefreshFrequency = 10;
    shown.clear();
    for (int f = 0; f < 6; ++f) {
        shown.push_back(static_cast<int>(u.currentIndex));
        u.updateCurIndex(3, 0.05);
    }
    EXPECT_EQ(shown, (std::vector<int>{0, 0, 1, 1, 2, 2}));
    u.currentIndex = 0;
    u.updateCurIndex(1, 1.0);
    EXPECT_EQ(u.currentIndex, 0.0);  // a single value never advances
}

}  // namespace
