// The general-effect feature without drawing: intensity names, exclusion,
// the life cycle of its filter and the routing of operations by filter class.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "effect/Features/GeneralEffect/GeneralEffectFeature.h"
#include "effect/Features/GeneralEffect/GeneralEffectFilter.h"
#include "effect/Features/GeneralEffect/GrabCPUAlgorithm.h"
#include "effect/Features/GeneralEffect/GrabFrameFilter.h"
#include "effect/Features/GeneralEffect/GrabHistogramFilter.h"
#include "effect/Features/GeneralEffect/GrabPixloopFilter.h"
#include "effect/Features/GeneralEffect/PutAlgorithmFilter.h"
#include "effect/base/FeatureRegisterConfig.h"
#include "effect/base/VqeAlgorithmArrayExtParam.h"

using namespace VQE;

namespace {

const std::string kResources = std::string(CALV_SOURCE_DIR) + "/effect/Features/GeneralEffect/resources/";

std::shared_ptr<vqe_general_effect_float_st> floatUniform(const char* name, float value) {
    auto u = std::make_shared<vqe_general_effect_float_st>();
    u->name = name;
    u->type = GENERAL_UNIFORM_FLOAT;
    u->data = {value};
    return u;
}

std::shared_ptr<vqe_general_effect_info_st> pass(const std::string& name) {
    auto p = std::make_shared<vqe_general_effect_info_st>();
    p->name = name;
    p->uniforms = {floatUniform("uAmount", 0.f), floatUniform("u", 0.f)};
    p->vertexUniforms = {floatUniform("uAmount", 0.f)};
    return p;
}

// A feature holding a general-effect filter with passes "blur", "a/b" and "".
GeneralEffectFilter* attachShaderFilter(GeneralEffectFeature& feature) {
    auto* filter = new GeneralEffectFilter();
    auto* config = new vqe_general_effect_st();
    config->passes = {pass("blur"), pass("a/b"), pass("")};
    filter->setParam(config);
    feature.attachProtocol(filter);
    return filter;
}

float uniformValue(GeneralEffectFilter* filter, const std::string& pass, int isFragment, const std::string& name) {
    float v = -100.f;
    EXPECT_TRUE(filter->getUniformFloat(pass, isFragment, name, v)) << pass << "/" << name;
    return v;
}

class GeneralEffectFeatureTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { FeatureRegisterConfig::registerFeatures(); }
    GeneralEffectFeature m_feature;
};

// ------------------------------------------------------------ intensity names

TEST(GeneralEffectIntensityName, SplitsFromTheRight) {
    struct Case {
        const char* name;
        bool ok;
        const char* pass;
        const char* stage;
        const char* uniform;
    } cases[] = {
        {"blur/Fragment/uAmount", true, "blur", "Fragment", "uAmount"},
        {"a/b/frag/u", true, "a/b", "frag", "u"},
        {"stage/u", true, "", "stage", "u"},
        {"/f/u", true, "", "f", "u"},
        {"uAmount", false, "", "", ""},
        {"", false, "", "", ""},
    };
    for (const Case& c : cases) {
        std::string pass = "?", stage = "?", uniform = "?";
        ASSERT_EQ(GeneralEffectFeature::splitIntensityName(c.name, pass, stage, uniform), c.ok) << c.name;
        if (!c.ok) continue;
        EXPECT_EQ(pass, c.pass) << c.name;
        EXPECT_EQ(stage, c.stage) << c.name;
        EXPECT_EQ(uniform, c.uniform) << c.name;
    }
}

TEST_F(GeneralEffectFeatureTest, IntensityNamesAddressTheirPassAndList) {
    GeneralEffectFilter* filter = attachShaderFilter(m_feature);
    EXPECT_EQ(m_feature.setIntensity("blur/Fragment/uAmount", 0.5f), 0);
    EXPECT_FLOAT_EQ(uniformValue(filter, "blur", 1, "uAmount"), 0.5f);
    EXPECT_FLOAT_EQ(uniformValue(filter, "blur", 0, "uAmount"), 0.f);

    // No f in the stage: the vertex list.
    EXPECT_EQ(m_feature.setIntensity("blur/vertex/uAmount", 0.25f), 0);
    EXPECT_FLOAT_EQ(uniformValue(filter, "blur", 0, "uAmount"), 0.25f);
    EXPECT_FLOAT_EQ(uniformValue(filter, "blur", 1, "uAmount"), 0.5f);

    EXPECT_EQ(m_feature.setIntensity("a/b/frag/u", 0.75f), 0);
    EXPECT_FLOAT_EQ(uniformValue(filter, "a/b", 1, "u"), 0.75f);
    // Pass "", and "stage" holds no f: the vertex list.
    EXPECT_EQ(m_feature.setIntensity("stage/uAmount", 0.125f), 0);
    EXPECT_FLOAT_EQ(uniformValue(filter, "", 0, "uAmount"), 0.125f);
    EXPECT_FLOAT_EQ(uniformValue(filter, "blur", 0, "uAmount"), 0.25f);
    EXPECT_EQ(m_feature.setIntensity("F/u", 0.5f), 0);
    EXPECT_FLOAT_EQ(uniformValue(filter, "", 1, "u"), 0.5f);
    EXPECT_FLOAT_EQ(uniformValue(filter, "blur", 1, "u"), 0.f);
}

TEST_F(GeneralEffectFeatureTest, BadNamesAreStoredAndRefused) {
    GeneralEffectFilter* filter = attachShaderFilter(m_feature);
    EXPECT_EQ(m_feature.setIntensity("uAmount", 0.5f), -1);
    float v = 0.f;
    EXPECT_EQ(m_feature.getIntensity("uAmount", v), 0);
    EXPECT_FLOAT_EQ(v, 0.5f);
    // A filter without that uniform: an error, not a silent success.
    EXPECT_EQ(m_feature.setIntensity("blur/frag/uMissing", 0.5f), -1);
    EXPECT_EQ(m_feature.setIntensity("nopass/frag/uAmount", 0.5f), -1);
    // Not stored: read from the filter, or refused.
    EXPECT_EQ(m_feature.getIntensity("a/b/frag/u", v), 0);
    EXPECT_FLOAT_EQ(v, 0.f);
    EXPECT_EQ(m_feature.getIntensity("blur/frag/uNone", v), -1);
    EXPECT_EQ(m_feature.getIntensity("plain", v), -1);
    (void)filter;
}

TEST_F(GeneralEffectFeatureTest, IntensityWithoutFilterWaitsForIt) {
    EXPECT_EQ(m_feature.setIntensity("blur/frag/uAmount", 0.4f), 0);
    float v = 0.f;
    EXPECT_EQ(m_feature.getIntensity("blur/frag/uAmount", v), 0);
    EXPECT_FLOAT_EQ(v, 0.4f);
    EXPECT_FALSE(m_feature.setUniformFloat("blur", 1, "uAmount", 1.f));
}

// ------------------------------------------------------------------ exclusion

TEST_F(GeneralEffectFeatureTest, ExclusionZeroesAndRestores) {
    GeneralEffectFilter* filter = attachShaderFilter(m_feature);
    const std::string name = "blur/frag/uAmount";
    ASSERT_EQ(m_feature.setIntensity(name, 0.6f), 0);

    m_feature.setExclusive(name, true);
    EXPECT_FLOAT_EQ(uniformValue(filter, "blur", 1, "uAmount"), 0.f);
    float v = 0.f;
    EXPECT_EQ(m_feature.getIntensity(name, v), 0);
    EXPECT_FLOAT_EQ(v, 0.6f);

    // While excluded a set only stores.
    EXPECT_EQ(m_feature.setIntensity(name, 0.8f), 0);
    EXPECT_FLOAT_EQ(uniformValue(filter, "blur", 1, "uAmount"), 0.f);

    m_feature.setExclusive(name, false);
    EXPECT_FLOAT_EQ(uniformValue(filter, "blur", 1, "uAmount"), 0.8f);

    m_feature.setExclusive(name, true);
    m_feature.setExclusive("a/b/frag/u", true);  // excluded, never stored: stays as it is
    ASSERT_EQ(m_feature.setIntensity("a/b/frag/u", 0.3f), 0);
    EXPECT_FLOAT_EQ(uniformValue(filter, "a/b", 1, "u"), 0.f);
    m_feature.clearExclusive();
    EXPECT_FLOAT_EQ(uniformValue(filter, "blur", 1, "uAmount"), 0.8f);
    EXPECT_FLOAT_EQ(uniformValue(filter, "a/b", 1, "u"), 0.3f);
    EXPECT_FALSE(m_feature.getExclusive(name));
}

// ------------------------------------------------------------------ life cycle

TEST_F(GeneralEffectFeatureTest, EnableOnABrokenPackageFails) {
    for (const std::string& dir : {std::string("/nonexistent/package/"), kResources + "no_such/", std::string()}) {
        GeneralEffectFeature feature;
        feature.setRootDir(dir);
        EXPECT_EQ(feature.setFeatureEnableResult(1), GeneralEffectFeature::ENABLE_FAILED) << dir;
        EXPECT_EQ(feature.getFeatureEnable(), 0);
        EXPECT_EQ(feature.getRenderProtocol(), nullptr);
    }
}

TEST_F(GeneralEffectFeatureTest, ResetCheckAndRebuild) {
    m_feature.setRootDir(kResources + "brightness/");
    const std::string name = "brightness/frag/intensity";
    EXPECT_EQ(m_feature.setIntensity(name, 0.3f), 0);  // no filter yet: kept
    ASSERT_EQ(m_feature.setFeatureEnableResult(1), GeneralEffectFeature::ENABLE_READY);
    EXPECT_EQ(m_feature.getFeatureEnable(), 1);
    ASSERT_NE(m_feature.generalFilter(), nullptr);
    EXPECT_FLOAT_EQ(uniformValue(m_feature.generalFilter(), "brightness", 1, "intensity"), 0.3f);

    // Other values are stored unchanged while a filter exists.
    EXPECT_EQ(m_feature.setFeatureEnableResult(3), GeneralEffectFeature::ENABLE_READY);
    EXPECT_EQ(m_feature.getFeatureEnable(), 3);

    EXPECT_EQ(m_feature.setIntensity(name, 0.45f), 0);
    m_feature.resetProtocol();
    ASSERT_NE(m_feature.getRenderProtocol(), nullptr);  // discarded at the check, not before
    const int32_t state = m_feature.checkResExistOrLoaded();
    EXPECT_TRUE(state & GeneralEffectFeature::RES_PROTOCOL_CHANGED);
    EXPECT_EQ(m_feature.getRenderProtocol(), nullptr);
    EXPECT_EQ(m_feature.getFeatureEnable(), 0);
    EXPECT_FALSE(m_feature.checkResExistOrLoaded() & GeneralEffectFeature::RES_PROTOCOL_CHANGED);

    ASSERT_EQ(m_feature.setFeatureEnableResult(1), GeneralEffectFeature::ENABLE_READY);
    EXPECT_FLOAT_EQ(uniformValue(m_feature.generalFilter(), "brightness", 1, "intensity"), 0.45f);
}

TEST_F(GeneralEffectFeatureTest, RebuildSkipsExcludedIntensities) {
    m_feature.setRootDir(kResources + "contrast/");
    ASSERT_EQ(m_feature.setFeatureEnableResult(1), GeneralEffectFeature::ENABLE_READY);
    const std::string name = "contrast/frag/intensity";
    m_feature.setExclusive(name, true);
    EXPECT_EQ(m_feature.setIntensity(name, 0.7f), 0);
    EXPECT_FLOAT_EQ(uniformValue(m_feature.generalFilter(), "contrast", 1, "intensity"), 0.f);
    EXPECT_EQ(m_feature.initWithFile(kResources + "contrast/"), 0);  // a new filter, no exclusions
    EXPECT_FLOAT_EQ(uniformValue(m_feature.generalFilter(), "contrast", 1, "intensity"), 0.7f);
}

TEST_F(GeneralEffectFeatureTest, InMemoryConfigurationIsRefused) {
    EXPECT_EQ(m_feature.initWithConfig(nullptr), -1);
    EXPECT_STREQ(m_feature.getClassName(), "GeneralEffectFeature");
    EXPECT_EQ(m_feature.getType(), "GeneralEffect");
}

TEST_F(GeneralEffectFeatureTest, GeneralStatusDrivesBitFour) {
    attachShaderFilter(m_feature);
    m_feature.setFeatureGeneralStatus(true);
    EXPECT_TRUE(m_feature.getFeatureStatus() & VQE_FEATURE_STATUS_ENABLED);
    m_feature.setFeatureGeneralStatus(false);
    EXPECT_FALSE(m_feature.getFeatureStatus() & VQE_FEATURE_STATUS_ENABLED);
}

// --------------------------------------------------------------------- routing

enum class Kind { None, Shader, Grab, Histogram, Put, Cpu, Pixloop };

void attach(GeneralEffectFeature& feature, Kind kind) {
    switch (kind) {
        case Kind::None: break;
        case Kind::Shader: attachShaderFilter(feature); break;
        case Kind::Grab: feature.attachProtocol(new GrabFrameFilter()); break;
        case Kind::Histogram: feature.attachProtocol(new GrabHistogramFilter()); break;
        case Kind::Put: feature.attachProtocol(new PutAlgorithmFilter()); break;
        case Kind::Cpu: feature.attachProtocol(new GrabCPUAlgorithm()); break;
        case Kind::Pixloop: feature.attachProtocol(new GrabPixloopFilter()); break;
    }
}

TEST(GeneralEffectFeatureRouting, PushesReachOnlyTheirFilterClass) {
    struct Case {
        Kind kind;
        bool move, remove, grab, segMask, histogram, histogramCalc, refHistogram, grabAlgo, putAlgo;
        int cpu;
    } cases[] = {
        {Kind::None, false, false, false, false, false, false, false, false, false, 1},
        {Kind::Grab, true, true, true, true, false, false, false, true, false, 1},
        {Kind::Histogram, true, true, false, false, true, true, true, false, false, 1},
        {Kind::Put, false, false, false, false, false, false, false, false, true, 1},
        {Kind::Cpu, false, false, false, false, false, false, false, false, false, 0},
        {Kind::Pixloop, false, false, false, false, false, false, false, false, false, 1},
    };
    for (const Case& c : cases) {
        GeneralEffectFeature f;
        attach(f, c.kind);
        const int k = static_cast<int>(c.kind);
        EXPECT_EQ(f.pushCommandMove("a", "b", "p"), c.move) << k;
        EXPECT_EQ(f.pushCommandRemove("a", "p"), c.remove) << k;
        EXPECT_EQ(f.pushCommandGrab("a", 0, 0, 1, 1, 1, 1, "p", 0), c.grab) << k;
        EXPECT_EQ(f.pushCommandGrabSegMaskInfo("t", "g", 3), c.segMask) << k;
        EXPECT_EQ(f.pushCommandHistogram("h"), c.histogram) << k;
        EXPECT_EQ(f.pushCommandHistogramCalculation("h", nullptr, true, VRC::Vec4(0, 0, 1, 1)), c.histogramCalc)
            << k;
        EXPECT_EQ(f.pushRefHistogram(0.5f, 7), c.refHistogram) << k;
        EXPECT_EQ(f.pushCommandGrabAlgorithm("g", 0, 1, 2), c.grabAlgo) << k;
        EXPECT_EQ(f.pushCommandPutAlgorithm("g", 0, 1, 2), c.putAlgo) << k;
        EXPECT_EQ(f.pushCommandGrabCPUAlgorithm({{"k", "v"}}, VqeAlgorithmArrayExtParam()), c.cpu) << k;
        EXPECT_EQ(f.pushCommandGrabCPUAlgorithmByOffset({}, VqeAlgorithmArrayExtParam(), {{3, {1, -2}}}), c.cpu) << k;
        // Setters need shader passes.
        EXPECT_FALSE(f.setUniformFloat("blur", 1, "uAmount", 1.f)) << k;
        if (c.kind != Kind::Grab) {
            EXPECT_FALSE(f.downloadPixel()) << k;
        }
        const VRC::Vec4 colour = f.getPixelColor(10, 7);
        EXPECT_EQ(colour.x + colour.y + colour.z + colour.w, 0.f) << k;
    }
}

TEST(GeneralEffectFeatureRouting, CommandsAreQueuedWithTheirFields) {
    GeneralEffectFeature f;
    auto* grab = new GrabFrameFilter();
    f.attachProtocol(grab);
    ASSERT_TRUE(f.pushCommandGrabSegMaskInfo("target", "gen", 3));
    EXPECT_EQ(grab->pendingHookCount(), 1u);
    ASSERT_TRUE(f.pushCommandGrab("g", 0, 0, 1, 1, 0.5f, 0.5f, "", 1));
    ASSERT_TRUE(f.pushCommandMove("g", "h", ""));
    EXPECT_EQ(grab->pendingCommandCount(), 2u);

    GeneralEffectFeature cpuFeature;
    auto* cpu = new GrabCPUAlgorithm();
    cpuFeature.attachProtocol(cpu);
    EXPECT_EQ(cpuFeature.pushCommandGrabCPUAlgorithm({}, VqeAlgorithmArrayExtParam()), 0);
    EXPECT_EQ(cpu->pendingCommandCount() + cpu->pendingPriorityCount(), 1u);
}

TEST_F(GeneralEffectFeatureTest, SettersOnShaderPasses) {
    GeneralEffectFilter* filter = attachShaderFilter(m_feature);
    EXPECT_TRUE(m_feature.setUniformFloat("blur", 1, "uAmount", 2.f));
    float v = 0.f;
    EXPECT_TRUE(m_feature.getUniformFloat("blur", 1, "uAmount", v));
    EXPECT_FLOAT_EQ(v, 2.f);
    EXPECT_FALSE(m_feature.setUniformFloat("blur", 1, "uMissing", 2.f));
    // Answer false whatever the filter did.
    EXPECT_FALSE(m_feature.setVrcAttributeData("blur", "aWeight", std::vector<float>{1.f}));
    EXPECT_FALSE(m_feature.setVrcData("blur", 4, {VRC::Vec3(0, 0, 0)}, 3, {VRC::Vec3(0, 0, 0)}, 2, {0}));
    // Pushes on a shader filter go to the filter itself.
    EXPECT_FALSE(m_feature.pushCommandGrabSegMaskInfo("t", "g", 1));
    EXPECT_EQ(m_feature.pushCommandGrabCPUAlgorithm({}, VqeAlgorithmArrayExtParam()), 1);
    // Brushes are not offered.
    EXPECT_FALSE(m_feature.setBrush2DEnabled("", true));
    EXPECT_FALSE(m_feature.clearBrush2DStrokes(""));
    EXPECT_FALSE(m_feature.getBrush2DIncBBox());
    (void)filter;
}

// ------------------------------------------------------------ uv spreading

TEST(GeneralEffectUvSpread, SetsFollowTheIndicesLaterWritesWin) {
    std::vector<float> out;
    // 4 points, uvStep 2, sets (0,0) and (1,1); indices 0 1 2 2 3 0 get sets 0 1 0 1 0 1.
    ASSERT_TRUE(GeneralEffectFeature::spreadUvsByIndex(4, {0.f, 0.f, 1.f, 1.f}, 2, {0, 1, 2, 2, 3, 0}, out));
    EXPECT_EQ(out, (std::vector<float>{1, 1, 1, 1, 1, 1, 0, 0}));
}

TEST(GeneralEffectUvSpread, EdgeCases) {
    std::vector<float> out;
    // Enough sets: unchanged.
    ASSERT_TRUE(GeneralEffectFeature::spreadUvsByIndex(2, {0.1f, 0.2f, 0.3f, 0.4f}, 2, {0, 1}, out));
    EXPECT_EQ(out, (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f}));
    // No uv set, or uv step 0: refused rather than divided by zero.
    EXPECT_FALSE(GeneralEffectFeature::spreadUvsByIndex(3, {}, 2, {0, 1, 2}, out));
    EXPECT_FALSE(GeneralEffectFeature::spreadUvsByIndex(3, {0.5f}, 2, {0}, out));
    EXPECT_FALSE(GeneralEffectFeature::spreadUvsByIndex(3, {0.5f, 0.5f}, 0, {0}, out));
    // Indices outside the points, negative or too large, are skipped.
    ASSERT_TRUE(GeneralEffectFeature::spreadUvsByIndex(3, {0.5f, 0.25f}, 2, {-1, 7, 1}, out));
    EXPECT_EQ(out, (std::vector<float>{0, 0, 0.5f, 0.25f, 0, 0}));
}

TEST(GeneralEffectUvSpread, FeatureRefusesEmptyInput) {
    GeneralEffectFeature f;
    attachShaderFilter(f);
    EXPECT_FALSE(f.setRenderObjectByVertexVec2("blur", 4, {}, 3, {0, 0}, 2, {0}));
    EXPECT_FALSE(f.setRenderObjectByVertexVec2("blur", 4, {VRC::Vec2(0, 0)}, 3, {}, 2, {0}));
    EXPECT_FALSE(f.setRenderObjectByVertexVec2("blur", 4, {VRC::Vec2(0, 0)}, 3, {0, 0}, 0, {0}));
}

}  // namespace
