// The makeup filter's frame: which faces get makeup, how queued keys reach
// the parts, the gender opacities, the part addresses and the requirement.
// The parts are recording stand-ins; the filter runs on a real engine.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "effect/Features/Base/ImageBaseProcessor.h"
#include "effect/Features/FaceMakeupV2/tests/MakeupFilterSupport.h"
#include "render_core/testing/LogCapture.h"

namespace {

using makeup_test::GlMakeupFilterBase;
using makeup_test::PackageSpec;
using makeup_test::RecordingPart;

PackageSpec spec(const std::vector<std::string>& parts, const std::string& faceID = "[0]") {
    PackageSpec s = makeup_test::standardSpec();
    s.parts = parts;
    s.faceID = faceID;
    return s;
}

class GlFaceMakeupV2Filter : public GlMakeupFilterBase {
protected:
    void SetUp() override {
        GlMakeupFilterBase::SetUp();
        makeup_test::registerRecordingParts();
    }
    // The stand-ins must not reach the tests that run after these.
    void TearDown() override {
        GlMakeupFilterBase::TearDown();
        VQE::MakeupV2::restoreMakeupParts();
    }
};

TEST_F(GlFaceMakeupV2Filter, FacesAreTakenByFaceIdInDetectionOrder) {
    {
        load("empty_ids", spec({R"({"filterType": "lips_v2", "zPosition": 3})"}, "[]"));
        frame(2);
        EXPECT_TRUE(filter->isInitialised());
        EXPECT_TRUE(filter->getLastFaces().empty());
        EXPECT_TRUE(part(0)->drawnFaces.empty());
    }
    {
        load("face_two", spec({R"({"filterType": "lips_v2", "zPosition": 3})"}, "[2]"));
        frame(3);
        EXPECT_EQ(filter->getLastFaces(), std::vector<int>{2});
        ASSERT_EQ(part(0)->drawnFaces, std::vector<int>{0});
        // Model 0 holds face 2 (shifted by 16 pixels).
        const auto* mesh = filter->getFaceParams()[0]->getFaceVertex(106);
        EXPECT_FLOAT_EQ((*mesh)[0].x, detections->faces.face_info.base_infos[2].points_array[0].x);
        EXPECT_EQ(part(0)->models[0], filter->getFaceParams()[0].get());
    }
    {
        // With the extra contours required, a face without lips is left out.
        PackageSpec s = makeup_test::standardSpec("standface240.txt");
        s.parts = {R"({"filterType": "lips_keypoint", "zPosition": 1})"};
        s.faceID = "[0, 1]";
        s.sdkType = 1;
        load("no_lips", s);
        detections.reset(new makeup_test::Detections(makeup_test::astronautLandmarks(), 2, width, height));
        detections->faces.face_info.extra_infos[0].lips_count = 0;
        frame(2);
        EXPECT_EQ(filter->getLastFaces(), std::vector<int>{1});
        EXPECT_EQ(part(0)->drawnFaces, std::vector<int>{0});
    }
}

TEST_F(GlFaceMakeupV2Filter, FramesWithoutFacesOrBeforeInitialisationDrawNothing) {
    load("first_frame", spec({R"({"filterType": "lips_v2", "zPosition": 3})"}));
    frame(1, false);
    EXPECT_TRUE(filter->isInitialised());
    EXPECT_TRUE(part(0)->drawnFaces.empty());
    frame(1, false);
    EXPECT_EQ(part(0)->drawnFaces.size(), 1u);
    frame(0);
    EXPECT_EQ(part(0)->drawnFaces.size(), 1u);
    // Without the mouth-mask record the frame draws nothing either.
    VRC::CBundle bundle;
    bundle.SetHandle("facedetect", &detections->faces);
    detections->faces.face_info.face_count = 1;
    filter->processNewFrame(bundle, 0);
    EXPECT_EQ(part(0)->drawnFaces.size(), 1u);
    // The output is the frame copied through.
    EXPECT_EQ(read(filter->getOutputTexture()), std::vector<unsigned char>(64 * 64 * 4, 90));
}

TEST_F(GlFaceMakeupV2Filter, QueuedKeysReachThePartsOfTheirType) {
    load("keys", spec({R"({"filterType": "lips_v2", "zPosition": 3})", R"({"filterType": "lips_v4", "zPosition": 5})"}));
    struct Case {
        const char* key;
        size_t part;
        const char* name;  // null: no part changes
    };
    const Case cases[] = {
        {"lips_v2+3", 0, "LipsV2Intensity3"},
        {"lips_v4+uSoomthIntensity+5", 1, "uSoomthIntensity5"},
        {"lips_v2++3", 0, "LipsV2Intensity3"},
        {"lips_v2+3+", 0, "LipsV2Intensity3"},
        {"sparkle+3", 0, nullptr},
        {"", 0, nullptr},
    };
    for (const Case& c : cases) {
        load("keys", spec({R"({"filterType": "lips_v2", "zPosition": 3})", R"({"filterType": "lips_v4", "zPosition": 5})"}));
        filter->setActiveIntensity(c.key, 0.5f, false);
        filter->setActiveIntensity(c.key, 0.9f, true);  // ignored
        filter->setIntensityOpacity(c.key, {0.25f});
        filter->setExclusive(c.key, true);
        frame(1);
        for (size_t p = 0; p < 2; ++p) {
            const RecordingPart& r = *part(p);
            const bool hit = c.name && p == c.part;
            EXPECT_EQ(r.getActiveIntensityMap().size(), hit ? 1u : 0u) << c.key << " part " << p;
            EXPECT_EQ(r.getOpacityMap().size(), hit ? 1u : 0u) << c.key;
            EXPECT_EQ(r.getExclusiveMap().size(), hit ? 1u : 0u) << c.key;
            if (!hit) continue;
            EXPECT_FLOAT_EQ(r.getActiveIntensityMap().at(c.name), 0.5f) << c.key;
            EXPECT_EQ(r.getOpacityMap().at(c.name), std::vector<float>{0.25f}) << c.key;
            EXPECT_TRUE(r.getExclusiveMap().at(c.name)) << c.key;
        }
    }
}

TEST_F(GlFaceMakeupV2Filter, IntensitiesAnswerTheLastValueSet) {
    load("intensities", spec({R"({"filterType": "lips_v2", "zPosition": 3})"}));
    float v = 0.f;
    EXPECT_EQ(filter->getIntensity("MaskIntensity49999", v), -1);
    EXPECT_EQ(filter->getActiveIntensity("lips_v2+3", v), -1);
    filter->setIntensity("MaskIntensity49999", 0.3f);
    filter->setActiveIntensity("lips_v2+3", 0.7f, false);
    frame(1);
    EXPECT_TRUE(part(0)->hasIntensityMap());
    EXPECT_FLOAT_EQ(part(0)->getIntensityMap().at("MaskIntensity49999"), 0.3f);
    ASSERT_EQ(filter->getIntensity("MaskIntensity49999", v), 0);
    EXPECT_FLOAT_EQ(v, 0.3f);
    ASSERT_EQ(filter->getActiveIntensity("lips_v2+3", v), 0);
    EXPECT_FLOAT_EQ(v, 0.7f);
}

TEST_F(GlFaceMakeupV2Filter, ClearingExclusionsWaitsForTheNextDraw) {
    load("clear", spec({R"({"filterType": "lips_v2", "zPosition": 3})"}));
    filter->setExclusive("lips_v2+3", true);
    frame(1);
    EXPECT_EQ(part(0)->getExclusiveMap().size(), 1u);
    EXPECT_TRUE(filter->getExclusive("lips_v2+3"));
    filter->clearExclusive();
    EXPECT_FALSE(filter->getExclusive("lips_v2+3"));
    EXPECT_EQ(part(0)->getExclusiveMap().size(), 1u) << "the part's table is the frame thread's";
    frame(1);
    EXPECT_TRUE(part(0)->getExclusiveMap().empty());
}

TEST_F(GlFaceMakeupV2Filter, GenderOpacities) {
    struct Case {
        const char* name;
        bool male;
        float femaleOpacity;
        std::string faceID;
        int faces;
        int records;
        std::vector<float> boyProb;
        bool set;
        std::vector<float> want;
    };
    const Case cases[] = {
        {"male state", true, 1.0f, "[0, 1]", 2, 2, {0.7f, 0.6f}, true, {0.2f, 1.0f}},
        {"off, hidden", false, 0.0005f, "[0, 1]", 2, 2, {0.7f, 0.6f}, true, {0.0005f, 0.0005f}},
        {"off, visible", false, 0.5f, "[0, 1]", 2, 2, {0.7f, 0.6f}, false, {}},
        {"same detected face", true, 1.0f, "[2]", 3, 3, {0.1f, 0.1f, 0.9f}, true, {0.2f}},
        {"face without a record", true, 1.0f, "[2]", 3, 1, {0.9f}, true, {1.0f}},
    };
    for (const Case& c : cases) {
        effect.male = c.male;
        load("gender", spec({"{\"filterType\": \"lips_v4\", \"zPosition\": 5, \"maleOpacity\": 0.2, "
                             "\"femaleOpacity\": " + std::to_string(c.femaleOpacity) + "}"},
                            c.faceID));
        detections.reset(new makeup_test::Detections(makeup_test::astronautLandmarks(), c.faces, width, height));
        detections->attributes.face_count = c.records;
        for (size_t i = 0; i < c.boyProb.size(); ++i) detections->attributes.faces[i].boy_prob = c.boyProb[i];
        frame(c.faces, true, true);
        const auto& opacities = part(0)->getOpacityMap();
        EXPECT_EQ(opacities.count("LipsV4Intensity5"), c.set ? 1u : 0u) << c.name;
        EXPECT_EQ(opacities.count("uSoomthIntensity5"), c.set ? 1u : 0u) << c.name;
        if (c.set) {
            EXPECT_EQ(opacities.at("LipsV4Intensity5"), c.want) << c.name;
        }
    }
}

TEST_F(GlFaceMakeupV2Filter, PartsAreSortedAndUnknownTypesSkipped) {
    calv_test::LogCapture log;
    load("sorted", spec({R"({"filterType": "lips_v4", "zPosition": 9})", R"({"filterType": "sparkle", "zPosition": 1})",
                         R"({"filterType": "skin_tone", "zPosition": 2})", R"({"filterType": "lips_v2", "zPosition": 4})"}));
    ASSERT_EQ(filter->getParts().size(), 2u);
    EXPECT_EQ(filter->getParts()[0]->getType(), "lips_v2");
    EXPECT_EQ(filter->getParts()[1]->getZPosition(), 9);
    EXPECT_TRUE(log.contains("Makeup type: skin_tone not support now"));
    EXPECT_TRUE(log.contains("Makeup type: sparkle not support now"));
}

TEST_F(GlFaceMakeupV2Filter, PartAddressesFollowThePackageVersion) {
    for (const char* version : {"1.0", "2.0"}) {
        PackageSpec s = spec({R"({"filterType": "lips_v2", "zPosition": 3})"});
        s.version = version;
        load("address", s);
        const bool v2 = std::string(version) == "2.0";
        EXPECT_EQ(filter->play("lips_v2"), !v2) << version;
        EXPECT_EQ(filter->play("lips_v23"), v2) << version;
        EXPECT_EQ(filter->hide(v2 ? "lips_v23" : "lips_v2"), true);
        EXPECT_FALSE(part(0)->isShow());
        EXPECT_FALSE(filter->seek(v2 ? "lips_v23" : "lips_v2", 2, 0)) << "no player";
        EXPECT_FALSE(filter->pause("mask"));
        // These always take the zPosition.
        EXPECT_FALSE(filter->isInit("lips_v23")) << "not initialised yet";
        EXPECT_TRUE(filter->setUniform("lips_v23", "uShift", 0.4f));
        EXPECT_FALSE(filter->setUniform("lips_v2", "uShift", 0.4f));
        EXPECT_FLOAT_EQ(filter->getUniform("lips_v23", "uShift"), 0.4f);
        calv_test::LogCapture log;
        EXPECT_FLOAT_EQ(filter->getUniform("lips_v2", "uShift"), 0.f);
        EXPECT_TRUE(log.contains("Can not get uniform"));
        frame(1);
        EXPECT_FALSE(filter->isInit("lips_v23")) << "a hidden part does not draw";
        EXPECT_TRUE(filter->show(v2 ? "lips_v23" : "lips_v2"));
        frame(1);
        EXPECT_TRUE(filter->isInit("lips_v23"));
    }
}

TEST_F(GlFaceMakeupV2Filter, SequencePlayersByTypeAndVersion) {
    const std::string sequence = R"("2d_sequence_resources": {"imageCount": 3, "path": "seq/", "name": "p", "imageInterval": 0})";
    const std::string blend = R"("blend_resources": {"imageCount": 2, "path": "seq/", "name": "b", "imageInterval": 0})";
    struct Case {
        const char* version;
        const char* type;
        bool sequence;
        bool blend;
    };
    const Case cases[] = {
        {"1.2", "pupil", false, true},
        {"1.21", "pupil", true, true},
        {"1.0", "mask", true, false},
        {"2.0", "lips_v2", false, false},
    };
    for (const Case& c : cases) {
        PackageSpec s = spec({std::string("{\"filterType\": \"") + c.type + "\", \"zPosition\": 2, \"triggerLua\": 1, " +
                              sequence + ", " + blend + "}"});
        s.version = c.version;
        load("players", s);
        RecordingPart& p = *part(0);
        EXPECT_EQ(p.getSequenceProcessor(VQE::MakeupV2::RESOURCES_SEQUENCE) != nullptr, c.sequence) << c.type << c.version;
        EXPECT_EQ(p.getSequenceProcessor(VQE::MakeupV2::RESOURCES_BLEND) != nullptr, c.blend) << c.type << c.version;
        if (VQE::ImageBaseProcessor* player = p.getSequenceProcessor(VQE::MakeupV2::RESOURCES_SEQUENCE)) {
            EXPECT_EQ(player->getPauseMask() & 1u, 1u) << "triggerLua starts it paused";
            EXPECT_EQ(player->getEntityName(), std::string(c.type) + "2");
        }
    }
    std::vector<std::string> names;
    VQE::MakeupV2::vqe_resource_detail_st three;
    three.imageCount = 3;
    three.path = "seq/";
    three.name = "p";
    filter->getResourcesFilesName(three, names);
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(names[2].substr(names[2].size() - 13), "/seq/p002.png");
    EXPECT_EQ(names[0].substr(names[0].size() - 7), "000.png");
}

TEST_F(GlFaceMakeupV2Filter, FrameCopiesForPartsAndWithoutOptimisation) {
    const std::vector<unsigned char> frameBytes(64 * 64 * 4, 90);
    for (bool reuse : {false, true}) {
        load("first_texture", spec({R"({"filterType": "lips_v2", "zPosition": 3, "shaderTypeParam": 2})",
                                    R"({"filterType": "lips_v4", "zPosition": 5})"}));
        filter->setRTTextureFlagMakeupV2(reuse);
        frame(1);
        ASSERT_TRUE(part(0)->firstTexture()) << reuse;
        EXPECT_FALSE(part(1)->firstTexture()) << "only parts that ask get the copy";
        EXPECT_NE(part(0)->firstTexture(), input.get());
        EXPECT_EQ(read(part(0)->firstTexture()), frameBytes) << reuse;
        EXPECT_EQ(part(0)->firstTexture()->occupyCount(), 0) << "a pooled copy is released after the frame";
        // Two swaps: the frame is back in the input texture.
        EXPECT_EQ(filter->getOutputTexture(), input.get());
    }
    // Without optimisation the parts work on a copy; with no part drawing,
    // the copy is the output.
    load("not_optimised", spec({R"({"filterType": "lips_v2", "zPosition": 3})"}));
    part(0)->writes = false;
    EXPECT_TRUE(filter->setOptimize(false));
    frame(1);
    VRC::Texture* out = filter->getOutputTexture();
    ASSERT_TRUE(out);
    EXPECT_NE(out, input.get());
    EXPECT_EQ(read(out), frameBytes);
    // One drawing part: its output is the filter's output target.
    part(0)->writes = true;
    frame(1);
    EXPECT_NE(filter->getOutputTexture(), out);
    CALV_EXPECT_NO_GL_ERROR();
}

TEST_F(GlFaceMakeupV2Filter, RequirementFollowsTheParts) {
    struct Case {
        std::vector<std::string> parts;
        std::string customization;
        uint64_t flags;
    };
    const Case cases[] = {
        {{R"({"filterType": "mask"})"}, "", 0x10000000u},
        {{R"({"filterType": "mask"})"}, "face gan", 0x100000u},
        {{R"({"filterType": "lips_v2"})"}, "", 0x30000000u},
        {{R"({"filterType": "pupil"})", R"({"filterType": "lips_v4"})"}, "", 0xB0000000u},
        {{R"({"filterType": "pupil_pomel"})"}, "gan", 0x80100000u},
    };
    for (const Case& c : cases) {
        PackageSpec s = spec(c.parts);
        if (!c.customization.empty()) s.extraKeys = "\"featureCustomization\": \"" + c.customization + "\",";
        load("requirement", s);
        const VqeRequirement r = filter->getRequirement();
        EXPECT_TRUE(r.hasAlgorithm(0));
        EXPECT_EQ(r.algorithmParam, c.flags) << c.customization;
    }
}

}  // namespace
