// The beauty feature without drawing: which filter a folder gives, when the
// chain is told to rebuild, intensities (clamping, forwarding, replay into a
// new filter) and the enabled status.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "effect/Features/Beauty/FaceBeautyFeature.h"
#include "effect/Features/Beauty/VQEBeautyFilterInterface.h"
#include "effect/Features/Beauty/filters/OQTBeauty12OptimizeFilter.h"
#include "effect/Features/Beauty/filters/OQTFaceBeautyFilter.h"
#include "effect/Features/Beauty/filters/OQTFaceBeautyNormalFilter.h"
#include "effect/Features/Beauty/filters/OQTGuideFilter.h"
#include "effect/Features/Beauty/filters/TolvanBeautyFilter.h"
#include "effect/Features/Beauty/filters/TolvaneLiveBeautyFilter.h"
#include "effect/base/BaseParser.h"
#include "effect/base/FeatureRegisterConfig.h"
#include "effect/base/VQEFeatureFactory.h"
#include "effect/effect_framework/protocol/ParserFactory.h"
#include "effect/effect_framework/protocol/VQEFilter.h"
#include "platform/gl/testing/ImageCompare.h"
#include "render_core/testing/LogCapture.h"

namespace {

using VQE::FaceBeautyFeature;
constexpr int32_t kChanged = 0x10100;
constexpr int32_t kReady = 0x100;

// A beauty folder named `name` under a fresh scratch folder, with
// "beauty.json" when `json` is given.
std::string beautyFolder(const std::string& test, const std::string& name, const char* json = nullptr) {
    const std::string dir = platform::testing::scratchDir("beauty_feature", test) + "/" + name;
    std::filesystem::create_directories(dir);
    if (json) std::ofstream(dir + "/beauty.json") << json;
    return dir;
}

const char* const kEmptyType = R"({"tag": "beauty", "content": {"beautyType": "", "lookupPath": "lut.png"}})";

enum class Made { None, Nature, Normal, Beauty12, Guide, Tolvane, TolvaneLive };

Made madeOf(VQE::VQEProtocol* p) {
    if (!p) return Made::None;
    if (dynamic_cast<VQE::OQTFaceBeautyFilter*>(p)) return Made::Nature;
    if (dynamic_cast<VQE::OQTFaceBeautyNormalFilter*>(p)) return Made::Normal;
    if (dynamic_cast<VQE::OQTBeauty12OptimizeFilter*>(p)) return Made::Beauty12;
    if (dynamic_cast<VQE::OQTGuideFilter*>(p)) return Made::Guide;
    if (dynamic_cast<VQE::TolvaneLiveBeautyFilter*>(p)) return Made::TolvaneLive;
    if (dynamic_cast<VQE::TolvanBeautyFilter*>(p)) return Made::Tolvane;
    return Made::None;
}

struct FolderCase {
    const char* name;
    const char* folder;
    const char* json;
    const char* key;
    Made made;
};

class FaceBeautyFeatureFolders : public ::testing::TestWithParam<FolderCase> {};

TEST_P(FaceBeautyFeatureFolders, FolderChoosesTheFilter) {
    const FolderCase& c = GetParam();
    FaceBeautyFeature feature;
    const std::string dir = beautyFolder(c.name, c.folder, c.json);
    ASSERT_EQ(feature.setFaceBeautyName(dir), 0);
    EXPECT_EQ(feature.checkResExistOrLoaded(), kChanged);
    EXPECT_EQ(feature.checkResExistOrLoaded(), kReady);
    EXPECT_EQ(feature.getBeautyType(), c.key);
    EXPECT_EQ(madeOf(feature.getRenderProtocol()), c.made);
    EXPECT_EQ(feature.getFeatureEnable(), c.made == Made::None ? 0 : 1);
    EXPECT_EQ(feature.getRootDir(), dir);
    if (c.made == Made::Beauty12) {
        auto* filter = dynamic_cast<VQE::OQTBeauty12OptimizeFilter*>(feature.getRenderProtocol());
        EXPECT_EQ(filter->getLookupPath(), dir + "/lut.png");
    }
    if (c.made == Made::Tolvane || c.made == Made::TolvaneLive) {
        auto* filter = dynamic_cast<VQE::TolvaneBeautyFilterBase*>(feature.getRenderProtocol());
        EXPECT_EQ(filter->getLutPath(), dir + "/lut.png");
    }
    if (c.made == Made::Guide) {
        auto* filter = dynamic_cast<VQE::OQTGuideFilter*>(feature.getRenderProtocol());
        EXPECT_EQ(filter->getLookupPath(), dir + "/lut.png");
    }
    // Naming the current folder again changes nothing.
    ASSERT_EQ(feature.setFaceBeautyName(dir), 0);
    EXPECT_EQ(feature.checkResExistOrLoaded(), kReady);
}

INSTANTIATE_TEST_SUITE_P(
    FaceBeautyFeature, FaceBeautyFeatureFolders,
    ::testing::Values(
        FolderCase{"Nature", "my_Nature_look", nullptr, "BeautyTypeNature", Made::Nature},
        FolderCase{"Normal", "Normal", nullptr, "BeautyTypeNormal", Made::Normal},
        FolderCase{"BothWords", "Normal_and_Nature", nullptr, "BeautyTypeNature", Made::Nature},
        FolderCase{"NeitherWord", "plain", nullptr, "", Made::None},
        FolderCase{"JsonTolvaneLive", "x_TolvaneLive", kEmptyType, "BeautyTypeTolvaneLive", Made::TolvaneLive},
        FolderCase{"JsonTolvane", "x_Tolvane", kEmptyType, "BeautyTypeTolvane", Made::Tolvane},
        FolderCase{"JsonOqtBeforeLive", "OQTBeauty_TolvaneLive", kEmptyType, "BeautyTypeOQTBeauty", Made::Guide},
        FolderCase{"JsonPlain", "plain", kEmptyType, "BeautyTypeR375", Made::Beauty12},
        FolderCase{"JsonNamedType", "x_Nature",
                   R"({"tag": "b", "content": {"beautyType": "BeautyTypeR375", "lookupPath": "lut.png"}})",
                   "BeautyTypeR375", Made::Beauty12},
        FolderCase{"JsonUnknownType", "plain", R"({"tag": "b", "content": {"beautyType": "BeautyTypeGlow"}})",
                   "BeautyTypeGlow", Made::None},
        FolderCase{"JsonBroken", "x_Nature", R"({"tag": "b"})", "", Made::None}),
    [](const ::testing::TestParamInfo<FolderCase>& i) { return std::string(i.param.name); });

TEST(FaceBeautyFeature, TolvaneFolderHandsItsTablesBeforeTheFirstFrame) {
    const std::string dir = std::string(CALV_SOURCE_DIR) + "/effect/Features/Beauty/resources/Tolvane";
    FaceBeautyFeature feature;
    feature.setFaceBeautyName(dir);
    feature.checkResExistOrLoaded();
    auto* filter = dynamic_cast<VQE::TolvanBeautyFilter*>(feature.getRenderProtocol());
    ASSERT_NE(filter, nullptr);
    EXPECT_EQ(filter->getLutPath(), dir + "/lookup.png");
    EXPECT_EQ(filter->getLutPaths(), (std::map<std::string, std::string>{{"lookUpCustom", dir + "/custom.png"},
                                                                         {"lookUpGray", dir + "/gray.png"},
                                                                         {"lookUpOrigin", dir + "/origin.png"},
                                                                         {"lookUpSkin", dir + "/skin.png"}}));
    // Without intensities the filter keeps its defaults.
    EXPECT_FLOAT_EQ(filter->getSmooth(), 0.6f);
    EXPECT_FLOAT_EQ(filter->getSharp(), 0.7f);
    EXPECT_FLOAT_EQ(filter->getBrighten(), 0.f);
}

TEST(FaceBeautyFeature, UnknownTypeDropsTheFilterWithAWarning) {
    FaceBeautyFeature feature;
    feature.setFaceBeautyName(beautyFolder("unknown", "Nature"));
    feature.checkResExistOrLoaded();
    ASSERT_NE(feature.getRenderProtocol(), nullptr);
    calv_test::LogCapture log;
    feature.setFaceBeautyName(beautyFolder("unknown", "glow", R"({"tag": "b", "content": {"beautyType": "Glow"}})"));
    EXPECT_EQ(feature.checkResExistOrLoaded(), kChanged);
    EXPECT_EQ(feature.getRenderProtocol(), nullptr);
    EXPECT_EQ(feature.getFeatureEnable(), 0);
    EXPECT_EQ(log.levelOf("beautyType Glow has no filter"), VQEBasic::VQELog::callbackLevel(5)) << log.text();
}

TEST(FaceBeautyFeature, FreshFeatureBuildsNothingOnceWithoutTouchingFiles) {
    FaceBeautyFeature feature;
    EXPECT_EQ(feature.getType(), "Face_Beauty");
    EXPECT_EQ(feature.initWithConfig(nullptr), -1);
    EXPECT_EQ(feature.checkResExistOrLoaded(), kChanged);
    EXPECT_EQ(feature.checkResExistOrLoaded(), kReady);
    EXPECT_EQ(feature.getRenderProtocol(), nullptr);
    EXPECT_EQ(feature.getFeatureEnable(), 0);
    EXPECT_EQ(feature.getFeatureStatus() & VQE::VQE_FEATURE_STATUS_ENABLED, 0u);
}

TEST(FaceBeautyFeature, FirstFolderOfATypeIsKeptAndASecondOneRebuildsEveryTime) {
    FaceBeautyFeature feature;
    const std::string first = beautyFolder("first", "a_Nature");
    const std::string second = beautyFolder("first", "b_Nature");
    feature.setFaceBeautyName(first);
    EXPECT_EQ(feature.checkResExistOrLoaded(), kChanged);
    feature.setFaceBeautyName(second);
    EXPECT_EQ(feature.checkResExistOrLoaded(), kChanged);
    feature.setFaceBeautyName(second);
    EXPECT_EQ(feature.checkResExistOrLoaded(), kChanged);  // not the first folder of its type
    feature.setFaceBeautyName(first);
    EXPECT_EQ(feature.checkResExistOrLoaded(), kReady);  // the first folder of the current type
    EXPECT_EQ(feature.getLoadedBeauties().at("BeautyTypeNature"), first);
}

TEST(FaceBeautyFeature, InitWithFileLoadsAtOnce) {
    FaceBeautyFeature feature;
    EXPECT_EQ(feature.initWithFile(beautyFolder("init", "Normal")), 0);
    EXPECT_EQ(madeOf(feature.getRenderProtocol()), Made::Normal);
    EXPECT_EQ(feature.checkResExistOrLoaded(), kReady);
}

TEST(FaceBeautyFeature, RegisteredAsBuiltInFeatureWithItsParser) {
    VQE::FeatureRegisterConfig::registerFeatures();
    std::unique_ptr<VQE::VQEBaseFeature> made(VQE::VQEFeatureFactory::createFeature("Face_Beauty"));
    EXPECT_NE(dynamic_cast<FaceBeautyFeature*>(made.get()), nullptr);
    std::unique_ptr<VQE::BaseParser> parser(VQE::ParserFactory::getParser("FaceBeauty"));
    EXPECT_NE(parser, nullptr);
}

// ---- intensities -----------------------------------------------------------------

// A beauty filter that journals what reaches it.
class RecordingBeautyFilter : public VQE::VQEFilter, public VQE::VQEBeautyFilterInterface {
public:
    explicit RecordingBeautyFilter(std::vector<std::string>* journal) : m_journal(journal) {}
    void setSmoothIntensity(float v) override { note("setSmoothIntensity", v); }
    void setSmooth(float v) override { note("setSmooth", v); }
    void setBrighten(float v) override { note("setBrighten", v); }
    void setSharpIntensity(float v) override { note("setSharpIntensity", v); }
    void setBrightenIntensity(float v) override { note("setBrightenIntensity", v); }
    void setVividIntensity(float v) override { note("setVividIntensity", v); }
    void switchLUT(const std::string& path) override { m_journal->push_back("switchLUT " + path); }

private:
    void note(const char* what, float v) {
        char text[64];
        std::snprintf(text, sizeof(text), "%s %.2f", what, static_cast<double>(v));
        m_journal->push_back(text);
    }
    std::vector<std::string>* m_journal;
};

// Builds journalling filters for every key.
class RecordingFeature : public FaceBeautyFeature {
public:
    std::vector<std::string> journal;
    int made = 0;

protected:
    VQE::VQEProtocol* createBeautyFilter(const std::string& key) override {
        ++made;
        journal.push_back("new " + key);
        return new RecordingBeautyFilter(&journal);
    }
};

bool enabled(FaceBeautyFeature& f) { return (f.getFeatureStatus() & VQE::VQE_FEATURE_STATUS_ENABLED) != 0; }

TEST(FaceBeautyFeatureIntensity, ValuesAreClampedAndOtherTypesOnlyReevaluateTheSwitch) {
    struct Case {
        int type;
        float value;
        float sharp, smooth, brighten;
        int result;
    };
    FaceBeautyFeature feature;
    for (const Case& c : {Case{9, 1.5f, 1.f, 0.f, 0.f, 0}, Case{2, -0.2f, 1.f, 0.f, 0.f, 0},
                          Case{1, 0.25f, 1.f, 0.f, 0.25f, 0}, Case{2, NAN, 1.f, 0.f, 0.25f, 0},
                          Case{5, 0.5f, 1.f, 0.f, 0.25f, -1}}) {
        EXPECT_EQ(feature.setIntensity(c.type, c.value), c.result) << c.type;
        EXPECT_EQ(feature.getSharp(), c.sharp) << c.type;
        EXPECT_EQ(feature.getSmooth(), c.smooth) << c.type;
        EXPECT_EQ(feature.getBrighten(), c.brighten) << c.type;
        EXPECT_TRUE(enabled(feature)) << c.type;
    }
    // All zero switches the feature off; any non-zero value on again.
    feature.setIntensity(9, 0.f);
    EXPECT_TRUE(enabled(feature));
    feature.setIntensity(1, 0.f);
    EXPECT_FALSE(enabled(feature));
    feature.setFeatureStatus(VQE::VQE_FEATURE_STATUS_ENABLED, true);
    feature.setIntensity(5, 0.5f);  // no value changes, but the switch is evaluated
    EXPECT_FALSE(enabled(feature));
    feature.setIntensity(2, 0.1f);
    EXPECT_TRUE(enabled(feature));
}

TEST(FaceBeautyFeatureIntensity, StoredValuesAreReplayedIntoTheNextFilterOnly) {
    RecordingFeature feature;
    feature.setIntensity(2, 0.6f);
    feature.setFaceBeautyName(beautyFolder("replay", "Normal"));
    feature.checkResExistOrLoaded();
    EXPECT_EQ(feature.journal,
              (std::vector<std::string>{"new BeautyTypeNormal", "setSmoothIntensity 0.60", "setBrightenIntensity 0.00"}));
    ASSERT_NE(feature.getRenderProtocol(), nullptr);
    EXPECT_TRUE(feature.getRenderProtocol()->isEnable());
    // A second folder without new intensities: the new filter keeps its defaults.
    feature.journal.clear();
    feature.setFaceBeautyName(beautyFolder("replay", "Nature"));
    feature.checkResExistOrLoaded();
    EXPECT_EQ(feature.journal, (std::vector<std::string>{"new BeautyTypeNature"}));
    // Setters reach the current filter, the Nature filter by its own names.
    feature.journal.clear();
    feature.setIntensity(2, 0.3f);
    feature.setIntensity(1, 0.4f);
    feature.setIntensity(9, 0.5f);
    EXPECT_EQ(feature.journal,
              (std::vector<std::string>{"setSmooth 0.30", "setBrighten 0.40", "setSharpIntensity 0.50"}));
}

TEST(FaceBeautyFeatureIntensity, SharpReachesVividOnlyForTheGuidedFilterType) {
    const char* json = R"({"tag": "b", "content": {"lookupPath": "lut.png"}})";
    RecordingFeature feature;
    feature.setIntensity(9, 0.7f);
    const std::string oqt = beautyFolder("sharp", "OQTBeauty", json);
    feature.setFaceBeautyName(oqt);
    feature.checkResExistOrLoaded();
    EXPECT_EQ(feature.journal, (std::vector<std::string>{"new BeautyTypeOQTBeauty", "switchLUT " + oqt + "/lut.png",
                                                         "setSmoothIntensity 0.00", "setBrightenIntensity 0.00",
                                                         "setVividIntensity 0.70"}));
    feature.journal.clear();
    feature.setIntensity(9, 0.2f);
    const std::string r375 = beautyFolder("sharp", "plain", json);
    feature.setFaceBeautyName(r375);
    feature.checkResExistOrLoaded();
    // The R375 type replays smooth and brighten only; sharp goes to its (empty) sharp setter.
    EXPECT_EQ(feature.journal,
              (std::vector<std::string>{"setVividIntensity 0.20", "new BeautyTypeR375", "switchLUT " + r375 + "/lut.png",
                                        "setSmoothIntensity 0.00", "setBrightenIntensity 0.00"}));
    feature.journal.clear();
    feature.setIntensity(9, 0.4f);
    EXPECT_EQ(feature.journal, (std::vector<std::string>{"setSharpIntensity 0.40"}));
}

TEST(FaceBeautyFeatureIntensity, FilterMadeWhileSwitchedOffDoesNotDraw) {
    RecordingFeature feature;
    feature.setFaceBeautyName(beautyFolder("off", "Nature"));
    feature.checkResExistOrLoaded();
    ASSERT_NE(feature.getRenderProtocol(), nullptr);
    EXPECT_FALSE(feature.getRenderProtocol()->isEnable());  // no intensity yet: the frame passes
    feature.setIntensity(2, 0.5f);
    EXPECT_TRUE(feature.getRenderProtocol()->isEnable());
    feature.setIntensity(2, 0.f);
    EXPECT_FALSE(feature.getRenderProtocol()->isEnable());
}

}  // namespace
