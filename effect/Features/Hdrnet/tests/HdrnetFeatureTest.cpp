// The HDR feature's folder handling, resource checks and what it tells the
// algorithm's graph nodes (recorded by the fake algorithm manager).
#include <gtest/gtest.h>

#include <cjson/cJSON.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "effect/Features/Hdrnet/HdrnetFeature.h"
#include "effect/Features/Hdrnet/HdrnetFilter.h"
#include "effect/Features/Hdrnet/HdrnetParser.h"
#include "effect/Mosa/Cap/tests/ImageAlgorithmFakes.h"
#include "effect/base/VQEEffect.h"
#include "render_core/testing/LogCapture.h"

namespace {

namespace fs = std::filesystem;
using VQE::HdrnetFeature;
using VQE::HdrnetFilter;

class HdrnetFeatureTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/calv_hdr_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        feature.setNodeParamTarget(&manager);
    }
    void TearDown() override { fs::remove_all(root); }

    // A package folder (no trailing '/') with the given "content" and "hdrnet" objects.
    std::string package(const std::string& name, const std::string& content, const std::string& hdrnet = "") {
        const std::string dir = root + "/" + name;
        fs::create_directories(dir);
        std::ofstream(dir + "/content.json") << "{\"tag\":\"hdr_tag\",\"content\":" << content
                                             << (hdrnet.empty() ? "" : ",\"hdrnet\":" + hdrnet) << "}";
        return dir;
    }
    const VQE::vqe_filter_hdrnet_config_st* config() {
        HdrnetFilter* filter = feature.getFilter();
        return filter ? dynamic_cast<const VQE::vqe_filter_hdrnet_config_st*>(filter->getParam()) : nullptr;
    }

    std::string root;
    image_algorithm_test::GraphLog graph;
    image_algorithm_test::FakeAlgorithmManager manager{&graph};
    HdrnetFeature feature;
};

constexpr int32_t kChanged = VQE::EFFECT_RES_STATE_SUC | VQE::EFFECT_RES_STATE_PROTOCOL_CHANGED;

TEST_F(HdrnetFeatureTest, FirstCheckWithoutAFolderReportsAChangeAndMakesNothing) {
    EXPECT_EQ(feature.checkResExistOrLoaded(), kChanged);
    EXPECT_EQ(feature.getFilter(), nullptr);
    EXPECT_EQ(feature.getFeatureEnable(), 0);
    EXPECT_EQ(feature.checkResExistOrLoaded(), VQE::EFFECT_RES_STATE_SUC);
    EXPECT_TRUE(graph.intParams.empty());
}

TEST_F(HdrnetFeatureTest, PictureModeSetsBitsAndDetectInterval) {
    struct Case {
        const char* name;
        bool picture;
        bool bit51;
        int64_t interval;
    };
    for (const Case& c : {Case{"picture", true, true, 1}, Case{"video", false, false, 6}}) {
        SCOPED_TRACE(c.name);
        graph.intParams.clear();
        const std::string dir =
            package(c.name, std::string("{\"picture_mode\":") + (c.picture ? "true" : "false") + "}");
        ASSERT_EQ(feature.setHDRResource(dir + "/"), 0);
        EXPECT_EQ(feature.checkResExistOrLoaded(), kChanged);
        ASSERT_NE(feature.getFilter(), nullptr);
        EXPECT_EQ(feature.getFeatureEnable(), 1);
        EXPECT_TRUE(feature.getFilter()->getRequirement().hasAlgorithm(50));
        EXPECT_EQ(feature.getFilter()->getRequirement().hasAlgorithm(51), c.bit51);
        EXPECT_EQ(feature.getFilter()->getTag(), "hdr_tag");
        EXPECT_EQ(feature.checkResExistOrLoaded(), VQE::EFFECT_RES_STATE_SUC);
        ASSERT_EQ(graph.intParams.size(), 1u);
        std::bitset<128> bit50;
        bit50.set(50);
        EXPECT_EQ(std::get<0>(graph.intParams[0]), bit50);
        EXPECT_EQ(std::get<1>(graph.intParams[0]), "detect_interval");
        EXPECT_EQ(std::get<2>(graph.intParams[0]), c.interval);
    }
}

TEST_F(HdrnetFeatureTest, FolderWithoutSlashIsNotedAndAppendedForTheConfigOnly) {
    const std::string dir = package("noslash", "{\"needColorFilter\":true,\"intensity\":0.5}",
                                    "{\"use_sticker_model\":true,\"scale\":2}");
    calv_test::LogCapture log;
    ASSERT_EQ(feature.initWithFile(dir), 0);
    EXPECT_TRUE(log.contains("Note!!! the dirPath " + dir + " does not end with / , just append / ...."));
    ASSERT_NE(config(), nullptr);
    EXPECT_EQ(config()->resourceDir, dir);
    EXPECT_TRUE(config()->needColorFilter);
    EXPECT_FLOAT_EQ(config()->intensity, 0.5f);
    ASSERT_FALSE(graph.stringParams.empty());
    EXPECT_EQ(std::get<1>(graph.stringParams.back()), "hdrnet_algorithm_config");
    std::unique_ptr<cJSON, void (*)(cJSON*)> text(cJSON_Parse(std::get<2>(graph.stringParams.back()).c_str()),
                                                  cJSON_Delete);
    ASSERT_TRUE(text);
    const cJSON* stickerDir = cJSON_GetObjectItem(text.get(), "sticker_dir");
    ASSERT_TRUE(cJSON_IsString(stickerDir));
    EXPECT_EQ(std::string(stickerDir->valuestring), dir + "/");
    EXPECT_EQ(cJSON_GetObjectItem(text.get(), "scale")->valueint, 2);
}

TEST_F(HdrnetFeatureTest, AlgorithmConfigIsEmptyWithoutAnHdrnetObject) {
    const std::string dir = package("plain", "{}");
    feature.setHDRResource(dir + "/");
    feature.checkResExistOrLoaded();
    ASSERT_FALSE(graph.stringParams.empty());
    EXPECT_EQ(std::get<2>(graph.stringParams.back()), "");
    // Without the sticker model nothing is added.
    const std::string other = package("nosticker", "{}", "{\"use_sticker_model\":false}");
    feature.setHDRResource(other + "/");
    feature.checkResExistOrLoaded();
    EXPECT_EQ(std::get<2>(graph.stringParams.back()).find("sticker_dir"), std::string::npos);
}

TEST_F(HdrnetFeatureTest, FailingConfigDisablesTheFeature) {
    const std::string good = package("good", "{}");
    feature.setHDRResource(good + "/");
    feature.checkResExistOrLoaded();
    ASSERT_NE(feature.getFilter(), nullptr);
    fs::create_directories(root + "/broken");
    std::ofstream(root + "/broken/content.json") << "{ not json";
    calv_test::LogCapture log;
    feature.setHDRResource(root + "/broken/");
    EXPECT_EQ(feature.checkResExistOrLoaded(), -1);
    EXPECT_TRUE(log.contains("HDRNet Feature: parse Config file " + root + "/broken/content.json fail!!!!!!"));
    EXPECT_EQ(feature.getFilter(), nullptr);
    EXPECT_EQ(feature.getFeatureEnable(), 0);
    // Until the next folder nothing changes.
    EXPECT_EQ(feature.checkResExistOrLoaded(), VQE::EFFECT_RES_STATE_SUC);
    EXPECT_EQ(feature.getFilter(), nullptr);
}

TEST_F(HdrnetFeatureTest, PackageIntensityLastsUntilTheAppSetsOne) {
    const std::string dir = package("soft", "{\"intensity\":0.4}");
    feature.setHDRResource(dir + "/");
    feature.checkResExistOrLoaded();
    ASSERT_NE(feature.getFilter(), nullptr);
    for (int frame = 0; frame < 3; ++frame) {
        feature.checkResExistOrLoaded();
        EXPECT_FLOAT_EQ(feature.getFilter()->getIntensity(), 0.4f) << frame;
    }
    feature.setIntensity(0.7f);
    feature.checkResExistOrLoaded();
    EXPECT_FLOAT_EQ(feature.getFilter()->getIntensity(), 0.7f);
    // A later package keeps the app's intensity.
    feature.setHDRResource(package("later", "{\"intensity\":0.2}") + "/");
    feature.checkResExistOrLoaded();
    feature.checkResExistOrLoaded();
    EXPECT_FLOAT_EQ(feature.getFilter()->getIntensity(), 0.7f);
    EXPECT_EQ(feature.setTypedIntensity(HdrnetFeature::INTENSITY_TYPE, 0.3f), 0);
    EXPECT_FLOAT_EQ(feature.getIntensityValue(), 0.3f);
    EXPECT_EQ(feature.setTypedIntensity(1, 0.3f), -1);
}

TEST_F(HdrnetFeatureTest, EmptyFolderDropsTheFilter) {
    feature.setBuiltinResource(package("on", "{}") + "/");
    feature.checkResExistOrLoaded();
    ASSERT_NE(feature.getFilter(), nullptr);
    feature.setBuiltinResource("");
    EXPECT_EQ(feature.checkResExistOrLoaded(), kChanged);
    EXPECT_EQ(feature.getFilter(), nullptr);
    EXPECT_EQ(feature.getFeatureEnable(), 0);
}

TEST(HdrnetParserTest, ReadsContentKeys) {
    struct Case {
        const char* content;
        bool picture;
        bool needColorFilter;
        float intensity;
    };
    for (const Case& c : {Case{"{}", false, false, 1.f},
                          Case{"{\"picture_mode\":true,\"needColorFilter\":true,\"intensity\":0.25}", true, true, 0.25f},
                          Case{"{\"needColorFilter\":1}", false, false, 1.f}}) {
        SCOPED_TRACE(c.content);
        std::unique_ptr<cJSON, void (*)(cJSON*)> json(cJSON_Parse(c.content), cJSON_Delete);
        VQE::HdrnetParser parser("/pkg");
        VQE::vqe_filter_hdrnet_config_st config;
        ASSERT_TRUE(parser.parseContent(json.get(), &config));
        EXPECT_EQ(config.pictureMode, c.picture);
        EXPECT_EQ(config.needColorFilter, c.needColorFilter);
        EXPECT_FLOAT_EQ(config.intensity, c.intensity);
        EXPECT_EQ(config.resourceDir, "/pkg");
        EXPECT_EQ(config.filterType, "Hdrnet");
    }
    calv_test::LogCapture log;
    VQE::HdrnetParser parser;
    VQE::vqe_filter_hdrnet_config_st config;
    EXPECT_FALSE(parser.parseContent(nullptr, &config));
    EXPECT_TRUE(log.contains("HdrnetParser: input param nullptr"));
}

}  // namespace
