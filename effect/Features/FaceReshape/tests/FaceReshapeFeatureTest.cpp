// The built-in reshape feature without drawing: the package types and the
// filter each builds, the resource states of a check, intensities by type
// code and their V3 positions, the enabled status, the face requirement,
// hook clones and the package reader.
#include "effect/Features/FaceReshape/FaceReshapeFeature.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "effect/Features/FaceDistortion/FaceDistortionFilter.h"
#include "effect/Features/FaceDistortionV3/FaceDistortionV3Filter.h"
#include "effect/Features/FaceReshape/FaceReshapeFilter.h"
#include "effect/Features/FaceReshape/parser/FaceReshapeParser.h"
#include "effect/Features/GeneralEffect/HookFilter.h"
#include "effect/base/EffectOperations.h"
#include "effect/base/VQEFeatureFactory.h"
#include "effect/effect_framework/protocol/EffectInterface.h"
#include "render_core/core/Texture.h"
#include "render_core/testing/LogCapture.h"

namespace VQE {
namespace {

std::string package(const char* name) {
    return std::string(CALV_SOURCE_DIR) + "/effect/Features/FaceReshape/resources/" + name + "/";
}

// Records the algorithm refreshes a feature asks for.
class RecordingEffect : public EffectInterface, public EffectOperations {
public:
    RenderCache* getRenderCache() override { return nullptr; }
    VqeRequirement getNewRequirment() const override { return current; }
    int externRefreshAlgorithm(VqeRequirement requirement, bool apply) override {
        ++calls;
        last = requirement;
        lastApply = apply;
        return 0;
    }
    VqeRequirement current;
    VqeRequirement last;
    bool lastApply = false;
    int calls = 0;
};

bool enabled(const FaceReshapeFeature& f) { return (f.getFeatureStatus() & VQE_FEATURE_STATUS_ENABLED) != 0; }

TEST(FaceReshapeFeature, EachTypeBuildsItsFilterOnceAndAFailedPackageRemovesIt) {
    FaceReshapeFeature feature;
    EXPECT_EQ(feature.checkResExistOrLoaded(), 0);
    EXPECT_EQ(feature.getRenderProtocol(), nullptr);
    struct Case {
        const char* folder;
        const char* type;
    };
    const Case cases[] = {{"reshape_v1", "FaceReshape_V1"}, {"reshape_v2", "FaceReshape_V2"},
                          {"reshape_v3", "FaceReshape_V3"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        EXPECT_EQ(feature.setFaceReshapeType(package(c.folder)), 0);
        EXPECT_EQ(feature.getReshapeType(), c.type);
        EXPECT_EQ(feature.checkResExistOrLoaded(), 0x10100);
        VQEProtocol* filter = feature.getRenderProtocol();
        ASSERT_NE(filter, nullptr);
        EXPECT_EQ(feature.getFeatureEnable(), 1);
        EXPECT_EQ(feature.getRootDir(), package(c.folder));
        if (std::string(c.type) == "FaceReshape_V1") {
            EXPECT_TRUE(dynamic_cast<FaceReshapeFilter*>(filter));
        }
        if (std::string(c.type) == "FaceReshape_V2") {
            auto* v2 = dynamic_cast<FaceDistortionFilter*>(filter);
            ASSERT_TRUE(v2);
            ASSERT_TRUE(v2->getReshapeConfig());
            EXPECT_EQ(v2->getReshapeConfig()->items.size(), 6u);
        }
        if (std::string(c.type) == "FaceReshape_V3") {
            EXPECT_TRUE(dynamic_cast<FaceDistortionV3Filter*>(filter));
        }
        // The same folder again changes nothing.
        EXPECT_EQ(feature.setFaceReshapeType(package(c.folder)), 0);
        EXPECT_EQ(feature.checkResExistOrLoaded(), 0);
        EXPECT_EQ(feature.getRenderProtocol(), filter);
    }

    // A folder without a readable package: -1, and the next check drops the filter.
    calv_test::LogCapture log;
    EXPECT_EQ(feature.setFaceReshapeType("/no/such/reshape/"), -1);
    EXPECT_TRUE(log.contains("Parser: FaceReshapeParser fx file /no/such/reshape/config.json is not valid....."))
        << log.text();
    EXPECT_EQ(feature.getReshapeType(), "");
    EXPECT_EQ(feature.checkResExistOrLoaded(), 0x10100);
    EXPECT_EQ(feature.getRenderProtocol(), nullptr);
    EXPECT_EQ(feature.getFeatureEnable(), 0);

    // An empty folder is how reshaping is switched off: 0.
    EXPECT_EQ(feature.setFaceReshapeType(package("reshape_v1")), 0);
    EXPECT_EQ(feature.checkResExistOrLoaded(), 0x10100);
    EXPECT_EQ(feature.setFaceReshapeType(""), 0);
    EXPECT_EQ(feature.checkResExistOrLoaded(), 0x10100);
    EXPECT_EQ(feature.getRenderProtocol(), nullptr);
    EXPECT_EQ(feature.getFeatureEnable(), 0);
    EXPECT_EQ(feature.initWithConfig(nullptr), -1);
}

TEST(FaceReshapeFeature, TypeCodesStoreAndApply) {
    FaceReshapeFeature feature;
    // Code 3 sets every part code, eye and cheek.
    feature.setIntensity(3, 0.4f);
    for (int code = 21; code <= 37; ++code) EXPECT_FLOAT_EQ(feature.getPartIntensity(code), 0.4f) << code;
    EXPECT_FLOAT_EQ(feature.getEyeIntensity(), 0.4f);
    EXPECT_FLOAT_EQ(feature.getCheekIntensity(), 0.4f);
    // Values outside [0, 1] are clamped.
    feature.setIntensity(4, 1.5f);
    EXPECT_FLOAT_EQ(feature.getEyeIntensity(), 1.f);
    EXPECT_FLOAT_EQ(feature.getCheekIntensity(), 0.4f);
    feature.setIntensity(5, -0.3f);
    EXPECT_FLOAT_EQ(feature.getCheekIntensity(), 0.f);

    // V1: 4 sets the warp strength, 5 does not.
    feature.setFaceReshapeType(package("reshape_v1"));
    feature.checkResExistOrLoaded();
    auto* v1 = dynamic_cast<FaceReshapeFilter*>(feature.getRenderProtocol());
    ASSERT_TRUE(v1);
    feature.setIntensity(4, 0.7f);
    EXPECT_FLOAT_EQ(v1->getIntensity(), 0.7f);
    feature.setIntensity(5, 0.2f);
    EXPECT_FLOAT_EQ(v1->getIntensity(), 0.7f);

    // V2: eye and cheek reach the distortion filter's parts.
    feature.setFaceReshapeType(package("reshape_v2"));
    feature.checkResExistOrLoaded();
    auto* v2 = dynamic_cast<FaceDistortionFilter*>(feature.getRenderProtocol());
    ASSERT_TRUE(v2);
    feature.setIntensity(4, 0.6f);
    feature.setIntensity(5, 0.3f);
    EXPECT_FLOAT_EQ(v2->getPartIntensity(VQE_FACE_PART_RIGHT_EYE), 0.6f);
    EXPECT_FLOAT_EQ(v2->getPartIntensity(VQE_FACE_PART_JAW), 0.3f);
    EXPECT_FLOAT_EQ(v2->getPartIntensity(VQE_FACE_PART_NOSE), 1.f);
}

TEST(FaceReshapeFeature, PartCodesLandOnTheirV3Positions) {
    FaceReshapeFeature feature;
    feature.setFaceReshapeType(package("reshape_v3"));
    feature.checkResExistOrLoaded();
    auto* v3 = dynamic_cast<FaceDistortionV3Filter*>(feature.getRenderProtocol());
    ASSERT_TRUE(v3);
    // Built before any intensity: eye and cheek 1.0, every part 0.
    EXPECT_FLOAT_EQ(v3->getParamAdjust()->zoomEye, 1.f);
    EXPECT_FLOAT_EQ(v3->getParamAdjust()->zoomFace, 1.f);
    EXPECT_FLOAT_EQ(v3->getParamAdjust()->farEye, 0.f);
    const int positions[] = {1, 2, 3, 4, 5, 6, 7, 8, 10, 15, 12, 11, 13, 14, 16, 17, 18};
    for (int code = 21; code <= 37; ++code) {
        const float value = 0.01f * static_cast<float>(code);
        feature.setIntensity(code, value);
        EXPECT_FLOAT_EQ(v3->getParamAdjust()->data()[positions[code - 21]], value) << code;
    }
    EXPECT_FLOAT_EQ(v3->getParamAdjust()->smallFace, 0.30f);
    EXPECT_FLOAT_EQ(v3->getParamAdjust()->zoomJawBone, 0.31f);
    EXPECT_FLOAT_EQ(v3->getParamAdjust()->zoomCheekBone, 0.32f);
    feature.setIntensity(4, 0.25f);
    feature.setIntensity(5, 0.75f);
    EXPECT_FLOAT_EQ(v3->getParamAdjust()->zoomEye, 0.25f);
    EXPECT_FLOAT_EQ(v3->getParamAdjust()->zoomFace, 0.75f);
    // A rebuild keeps the stored values and the pending flag.
    feature.setFaceReshapeType(package("reshape_v1"));
    feature.checkResExistOrLoaded();
    feature.setIntensity(4, 0.25f);
    feature.setFaceReshapeType(package("reshape_v3"));
    feature.checkResExistOrLoaded();
    v3 = dynamic_cast<FaceDistortionV3Filter*>(feature.getRenderProtocol());
    ASSERT_TRUE(v3);
    EXPECT_FLOAT_EQ(v3->getParamAdjust()->zoomEye, 0.25f);
    EXPECT_FLOAT_EQ(v3->getParamAdjust()->zoomCheekBone, 0.32f);
    EXPECT_TRUE(feature.intensityPending());
}

TEST(FaceReshapeFeature, ZeroEyeAndCheekSwitchTheFeatureOff) {
    for (const char* folder : {"reshape_v1", "reshape_v2"}) {
        SCOPED_TRACE(folder);
        FaceReshapeFeature feature;
        feature.setFaceReshapeType(package(folder));
        feature.checkResExistOrLoaded();
        feature.setIntensity(0.5f, 0.f);
        EXPECT_TRUE(enabled(feature));
        feature.setIntensity(0.f, 0.f);
        EXPECT_FALSE(enabled(feature));
        feature.setIntensity(0.f, 0.1f);
        EXPECT_TRUE(enabled(feature));
    }
    // V3 follows the filter: on while some organ value times its multiplier is not zero.
    FaceReshapeFeature feature;
    feature.setFaceReshapeType(package("reshape_v3"));
    feature.checkResExistOrLoaded();
    auto* v3 = dynamic_cast<FaceDistortionV3Filter*>(feature.getRenderProtocol());
    ASSERT_TRUE(v3);
    v3->loadFiles();
    feature.setIntensity(23, 0.5f);  // zoomNose: 0.3 in the organs file
    feature.setIntensity(0.f, 0.f);
    EXPECT_FALSE(v3->allIsZero());
    EXPECT_TRUE(enabled(feature));
    feature.setIntensity(23, 0.f);
    EXPECT_TRUE(v3->allIsZero());
    EXPECT_FALSE(enabled(feature));
}

TEST(FaceReshapeFeature, AskesForFacesOnceAndNeedsOnlyThem) {
    RecordingEffect effect;
    effect.current.setAlgorithm(5);
    FaceReshapeFeature feature;
    feature.setEffectManager(&effect);
    VqeRequirement faceOnly;
    faceOnly.setAlgorithm(0);
    // Only the face bit: no flags, no blit size.
    EXPECT_TRUE(feature.getRequirement() == faceOnly);
    feature.setFaceReshapeType(package("reshape_v1"));
    ASSERT_EQ(effect.calls, 1);
    EXPECT_TRUE(effect.lastApply);
    EXPECT_TRUE(effect.last.algorithmReq.test(0));
    EXPECT_TRUE(effect.last.algorithmReq.test(5));
    EXPECT_EQ(effect.last.algorithmReq.count(), 2u);
    feature.setFaceReshapeType(package("reshape_v1"));
    EXPECT_EQ(effect.calls, 1);
    // Switching off asks for nothing.
    feature.setFaceReshapeType("");
    EXPECT_EQ(effect.calls, 1);
    feature.setEffectManager(nullptr);
}

TEST(FaceReshapeFeature, HookClonesFollowTheNewFilterAndShareIntensities) {
    VQEFeatureFactory::registerFeature(FaceReshapeFeature::FEATURE_TYPE,
                                       []() -> VQEBaseFeature* { return new FaceReshapeFeature(); });
    HookFilter::registerMaker();
    FaceReshapeFeature feature;
    feature.setFaceReshapeType(package("reshape_v1"));
    feature.checkResExistOrLoaded();
    auto* clone = dynamic_cast<FaceReshapeFeature*>(feature.clone("face1", false));
    ASSERT_TRUE(clone);
    EXPECT_EQ(clone->getReshapeType(), "FaceReshape_V1");
    auto* hook = dynamic_cast<HookFilter*>(clone->getRenderProtocol());
    ASSERT_TRUE(hook);
    EXPECT_EQ(hook->getInnerProtocol(), feature.getRenderProtocol());
    // A hook clone never builds a filter of its own.
    EXPECT_EQ(clone->checkResExistOrLoaded(), 0x100);
    EXPECT_EQ(clone->getRenderProtocol(), hook);

    feature.setFaceReshapeType(package("reshape_v2"));
    feature.checkResExistOrLoaded();
    EXPECT_TRUE(dynamic_cast<FaceDistortionFilter*>(feature.getRenderProtocol()));
    EXPECT_EQ(hook->getInnerProtocol(), feature.getRenderProtocol());

    feature.setIntensity(0.3f, 0.6f);
    EXPECT_FLOAT_EQ(clone->getEyeIntensity(), 0.3f);
    EXPECT_FLOAT_EQ(clone->getCheekIntensity(), 0.6f);
    feature.releaseClone();
}

TEST(FaceReshapeFeature, AfterV2ThenV1WithoutNewIntensitiesV1StartsAtOne) {
    FaceReshapeFeature feature;
    feature.setIntensity(0.5f, 0.4f);
    feature.setFaceReshapeType(package("reshape_v2"));
    feature.checkResExistOrLoaded();
    auto* v2 = dynamic_cast<FaceDistortionFilter*>(feature.getRenderProtocol());
    ASSERT_TRUE(v2);
    EXPECT_FLOAT_EQ(v2->getPartIntensity(VQE_FACE_PART_LEFT_EYE), 0.5f);
    EXPECT_FLOAT_EQ(v2->getPartIntensity(VQE_FACE_PART_LEFT_CHEEK), 0.4f);
    EXPECT_FALSE(feature.intensityPending());
    feature.setFaceReshapeType(package("reshape_v1"));
    feature.checkResExistOrLoaded();
    auto* v1 = dynamic_cast<FaceReshapeFilter*>(feature.getRenderProtocol());
    ASSERT_TRUE(v1);
    EXPECT_FLOAT_EQ(v1->getIntensity(), 1.f);
}

TEST(FaceReshapeParser, ConfigRows) {
    const std::string dir = ::testing::TempDir() + "reshape_parser_" + std::to_string(::getpid()) + "/";
    ::mkdir(dir.c_str(), 0755);
    struct Case {
        const char* text;
        bool ok;
        const char* log;
    };
    const Case cases[] = {
        {R"({"type": "FaceReshape_V2", "path": "d.json", "version": "2"})", true, ""},
        {R"({"type": "FaceReshape_V2", "path": "d.json"})", false, ""},
        {R"({"type": 2, "path": "d.json", "version": "2"})", false, ""},
        {R"({"type": "FaceReshape_V2", "path": "../d.json", "version": "2"})", false, ""},
        {"{ broken", false, "Parser: cJson parse fail....."},
        {"", false, "is not valid....."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::ofstream(dir + "config.json") << c.text;
        calv_test::LogCapture log;
        vqe_filter_face_reshape_st record;
        FaceReshapeParser parser;
        EXPECT_EQ(parser.parseConifig(dir, &record), c.ok);
        if (c.ok) {
            EXPECT_EQ(record.type, "FaceReshape_V2");
            EXPECT_EQ(record.path, dir + "d.json");
            EXPECT_EQ(record.version, "2");
        }
        if (*c.log) {
            EXPECT_TRUE(log.contains(c.log)) << log.text();
        }
    }
    FaceReshapeParser parser;
    vqe_filter_face_reshape_st record;
    EXPECT_FALSE(parser.parseConifig("", &record));
    EXPECT_FALSE(parser.parseConifig(dir, nullptr));
    std::remove((dir + "config.json").c_str());
    ::rmdir(dir.c_str());
}

}  // namespace
}  // namespace VQE
