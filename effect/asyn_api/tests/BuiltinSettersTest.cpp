#include "effect/asyn_api/BuiltinSetters.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "effect/asyn_api/AsynApi.pb.h"
#include "effect/asyn_api/AsynMsgChannel.h"
#include "effect/asyn_api/tests/RecordingTarget.h"
#include "render_core/testing/LogCapture.h"

using asyntest::RecordingTarget;
using T = VQE::AsynMsgTarget;
namespace S = VQE::BuiltinSetters;

namespace {

std::string h(uint64_t v) { return std::to_string(v); }

}  // namespace

TEST(BuiltinSetters, IntensityTypesReachTheirFeature) {
    struct Case {
        int type;
        T::BuiltinFeature feature;
        std::string call;  // log line with "<h>" for the feature's handle
    };
    const Case cases[] = {
        {1, T::kFaceBeauty, "typedIntensity <h> 1 0.5"},
        {2, T::kFaceBeauty, "typedIntensity <h> 2 0.5"},
        {9, T::kFaceBeauty, "typedIntensity <h> 9 0.5"},
        {3, T::kFaceReshape, "typedIntensity <h> 3 0.5"},
        {5, T::kFaceReshape, "typedIntensity <h> 5 0.5"},
        {21, T::kFaceReshape, "typedIntensity <h> 21 0.5"},
        {37, T::kFaceReshape, "typedIntensity <h> 37 0.5"},
        {10, T::kSkinTone, "intensity <h>  0.5"},
        {12, T::kFilter, "intensity <h>  0.5"},
        {17, T::kFaceMakeupV2, "namedIntensity <h> LipKeypointIntensity50000 0.5"},
        {18, T::kFaceMakeupV2, "namedIntensity <h> MaskIntensity49999 0.5"},
        {19, T::kFaceMakeupV2, "namedIntensity <h> removeNasolabialFoldsIntensity50001 0.5"},
        {20, T::kFaceMakeupV2, "namedIntensity <h> removePouchIntensity50001 0.5"},
        {38, T::kHdrnet, "intensity <h>  0.5"},
    };
    for (const Case& c : cases) {
        RecordingTarget target;
        target.makeBuiltins();
        EXPECT_EQ(0, S::setIntensity(target, c.type, 0.5f)) << c.type;
        std::string expected = c.call;
        expected.replace(expected.find("<h>"), 3, h(target.builtinFeatureHandle(c.feature)));
        ASSERT_EQ(1u, target.log.size()) << c.type;
        EXPECT_EQ(expected, target.log[0]) << c.type;

        RecordingTarget missing;  // no built-in features at all
        EXPECT_EQ(-1, S::setIntensity(missing, c.type, 0.5f)) << c.type;
        EXPECT_TRUE(missing.log.empty()) << c.type;
    }
    for (int other : {0, 6, 7, 8, 11, 13, 16, 39, 1000, 1010, -1}) {
        RecordingTarget target;
        target.makeBuiltins();
        EXPECT_EQ(-1, S::setIntensity(target, other, 0.5f)) << other;
        EXPECT_TRUE(target.log.empty()) << other;
    }
}

TEST(BuiltinSetters, PairedUpdatesStopAtTheFirstFailure) {
    RecordingTarget target;  // beauty missing
    EXPECT_EQ(-1, S::updateBeauty(target, 0.1f, 0.2f));
    EXPECT_TRUE(target.log.empty()) << "brightening is never set";

    target.makeBuiltins();
    EXPECT_EQ(0, S::updateBeauty(target, 0.1f, 0.2f));
    const std::string b = h(target.builtinFeatureHandle(T::kFaceBeauty));
    EXPECT_EQ((std::vector<std::string>{"typedIntensity " + b + " 2 0.1", "typedIntensity " + b + " 1 0.2"}),
              target.log);

    target.log.clear();
    EXPECT_EQ(0, S::updateReshapeFaceIntensity(target, 0.3f, 0.4f));
    const std::string r = h(target.builtinFeatureHandle(T::kFaceReshape));
    EXPECT_EQ((std::vector<std::string>{"typedIntensity " + r + " 4 0.3", "typedIntensity " + r + " 5 0.4"}),
              target.log);
}

TEST(BuiltinSetters, ResourceSettersPassTheInstanceAnswer) {
    RecordingTarget target;
    EXPECT_EQ(-7, S::setBeauty(target, "/b/")) << "no beauty feature yet";
    target.makeBuiltins();
    target.setterResult = -3;
    EXPECT_EQ(-3, S::setBuildInMakeup(target, "/m/"));
    EXPECT_EQ("setBuildInMakeup " + h(target.builtinFeatureHandle(T::kFaceMakeupV2)) + " /m/ 0", target.log.back());
}

TEST(BuiltinSetters, ColourFilterRequestsNeedTheFilterFeature) {
    RecordingTarget target;
    EXPECT_EQ(-1, S::setColorFilter(target, "/f/"));
    EXPECT_EQ(-1, S::switchColorFilterIntensity(target, "/l/", "/r/", 0.5f, 1, 1));
    EXPECT_TRUE(target.log.empty());
}

TEST(BuiltinSetters, AdjustmentResourceThenIntensity) {
    RecordingTarget target;
    ASSERT_EQ(0, S::setAdjustmentResource(target, 1003, "/adj/"));
    ASSERT_EQ(1u, target.table.count(1003));
    EXPECT_EQ((std::vector<std::string>{"/adj/", "saturation"}), target.table[1003]);
    uint64_t f = 0;
    ASSERT_EQ(0, target.getFeature("GeneralEffect", "/adj/", f));
    EXPECT_EQ(0, target.m_features[f].enable) << "a new adjustment starts disabled";

    target.log.clear();
    EXPECT_EQ(0, S::setIntensity(target, 1003, 0.7f));
    EXPECT_EQ(1, target.m_features[f].enable);
    EXPECT_EQ("uniform " + h(f) + " saturation 1 intensity 0.7", target.log.back());

    EXPECT_EQ(0, S::setIntensity(target, 1003, 0.0f));
    EXPECT_EQ(0, target.m_features[f].enable) << "intensity 0 switches it off";

    target.uniformResult = false;
    EXPECT_EQ(-1, S::setIntensity(target, 1003, 0.3f));
    EXPECT_EQ(-1, S::setIntensity(target, 1004, 0.3f)) << "no resource for that type";
}

TEST(BuiltinSetters, AdjustmentResourceEdgeCases) {
    RecordingTarget target;
    EXPECT_EQ(0, S::setAdjustmentResource(target, 1001, ""));
    EXPECT_TRUE(target.table.empty());
    EXPECT_TRUE(target.log.empty()) << "switching off before any path changes nothing";

    ASSERT_EQ(0, S::setAdjustmentResource(target, 1001, "/p/"));
    ASSERT_EQ(0, S::setAdjustmentResource(target, 1001, "/p/"));
    EXPECT_EQ(1u, target.m_features.size()) << "the same path keeps one feature";
    EXPECT_EQ(1u, target.table.size());

    // Switching off: disabled, protocol dropped, entry kept.
    uint64_t f = 0;
    ASSERT_EQ(0, target.getFeature("GeneralEffect", "/p/", f));
    target.m_features[f].hasProtocol = true;
    EXPECT_EQ(0, S::setAdjustmentResource(target, 1001, ""));
    EXPECT_EQ(0, target.m_features[f].enable);
    EXPECT_FALSE(target.m_features[f].hasProtocol);
    EXPECT_EQ(1u, target.table.count(1001));

    // Types outside 1001..1009 record the path alone.
    ASSERT_EQ(0, S::setAdjustmentResource(target, 1500, "/x/"));
    EXPECT_EQ(std::vector<std::string>{"/x/"}, target.table[1500]);
}

TEST(BuiltinSetters, ANewAdjustmentPackageReplacesTheOld) {
    RecordingTarget target;
    ASSERT_EQ(0, S::setAdjustmentResource(target, 1002, "/old/"));
    uint64_t oldF = 0;
    ASSERT_EQ(0, target.getFeature("GeneralEffect", "/old/", oldF));

    // The old feature was never initialised: it is taken over for the new path.
    ASSERT_EQ(0, S::setAdjustmentResource(target, 1002, "/new/"));
    uint64_t newF = 0;
    ASSERT_EQ(0, target.getFeature("GeneralEffect", "/new/", newF));
    EXPECT_EQ(oldF, newF);
    EXPECT_EQ(1u, target.m_features.size());

    // A live (initialised) feature keeps its package: it is switched off and a
    // feature for the new package takes the type, so its intensity reaches it.
    target.m_features[newF].hasProtocol = true;
    target.m_features[newF].enable = 1;
    ASSERT_EQ(0, S::setAdjustmentResource(target, 1002, "/third/"));
    uint64_t third = 0;
    ASSERT_EQ(0, target.getFeature("GeneralEffect", "/third/", third));
    EXPECT_NE(newF, third);
    EXPECT_EQ(0, target.m_features[newF].enable);
    EXPECT_EQ(0, S::setIntensity(target, 1002, 0.5f));
    EXPECT_EQ("uniform " + h(third) + " contrast 1 intensity 0.5", target.log.back());
}

TEST(BuiltinSetters, AdjustmentIntensityChecksTheFeature) {
    RecordingTarget target;
    EXPECT_EQ(-1, S::setAdjustmentIntensity(target, "fade", "/none/", 1.0f));
    const uint64_t plain = target.makeFeature("GeneralEffect", "/plain/");
    target.m_features[plain].general = false;  // found, but not a general effect
    EXPECT_EQ(-8, S::setAdjustmentIntensity(target, "fade", "/plain/", 1.0f));
}

TEST(BuiltinSetters, AudioRecognizeDictGrammar) {
    using Dict = VQE::AudioRecognizeDict;
    struct Case {
        std::string text;
        bool ok;
        Dict pairs;
    };
    const Case cases[] = {
        {"", true, {}},
        {"   ", true, {}},
        {"a:1", true, {{"a", "1"}}},
        {"  key one :  value one  ,k2:v2", true, {{"key one", "value one"}, {"k2", "v2"}}},
        {"a:1,", true, {{"a", "1"}}},
        {"a:1, b:2 ,", true, {{"a", "1"}, {"b", "2"}}},
        {"x,y:2", true, {{"x,y", "2"}}},
        {std::string("a:1\0b:2", 7), true, {{"a", "1"}}},
        {"a:1,b", false, {}},
        {"a:1,b:   ", false, {}},
        {"novalue:", false, {}},
    };
    for (const Case& c : cases) {
        Dict out{{"keep", "me"}};
        EXPECT_EQ(c.ok, S::parseAudioRecognizeDict(c.text, out)) << c.text;
        EXPECT_EQ(c.ok ? c.pairs : (Dict{{"keep", "me"}}), out) << c.text;
    }
}

TEST(BuiltinSetters, AFailedDictionaryAppliesNothing) {
    RecordingTarget target;
    calv_test::LogCapture log;
    EXPECT_EQ(-1, S::setAudioRecognizeDict(target, "a:1,b"));
    EXPECT_TRUE(target.log.empty()) << "not even the pairs before the fault";
    EXPECT_TRUE(log.contains("vqe_effect_set_audio_recognize_dict parse fail: a:1,b"));
    EXPECT_EQ(0, S::setAudioRecognizeDict(target, "a : 1"));
    EXPECT_EQ((VQE::AudioRecognizeDict{{"a", "1"}}), target.dict);
}

// Every request, sent through the channel, reaches the instance exactly as the
// direct call does.
TEST(BuiltinSetters, AMessageHasExactlyTheEffectOfTheDirectCall) {
    using Msg = std::unique_ptr<google::protobuf::MessageLite>;
    struct Case {
        const char* name;
        std::function<Msg()> message;
        std::function<int(RecordingTarget&)> direct;
    };
    auto make = [](auto fill) {
        return [fill]() -> Msg {
            auto* m = fill();
            return Msg(m);
        };
    };
    const std::vector<Case> cases = {
        {"set_intensity",
         make([] { auto* m = new IAsynProto::vqe_effect_set_intensity; m->set_intensitytype(18); m->set_fintensity(0.3f); return m; }),
         [](RecordingTarget& t) { return S::setIntensity(t, 18, 0.3f); }},
        {"set_intensity adjustment",
         make([] { auto* m = new IAsynProto::vqe_effect_set_intensity; m->set_intensitytype(1009); m->set_fintensity(0.6f); return m; }),
         [](RecordingTarget& t) { return S::setIntensity(t, 1009, 0.6f); }},
        {"set_adjustment_resource",
         make([] { auto* m = new IAsynProto::vqe_effect_set_adjustment_resource; m->set_intensitytype(1005); m->set_resource("/hl/"); return m; }),
         [](RecordingTarget& t) { return S::setAdjustmentResource(t, 1005, "/hl/"); }},
        {"set_adjustment_intensity",
         make([] { auto* m = new IAsynProto::vqe_effect_set_adjustment_intensity; m->set_vqe_intensity_name("fade"); m->set_resource("/fade/"); m->set_intensity(0.9f); return m; }),
         [](RecordingTarget& t) { return S::setAdjustmentIntensity(t, "fade", "/fade/", 0.9f); }},
        {"set_beauty",
         make([] { auto* m = new IAsynProto::vqe_effect_set_beauty; m->set_beauty_name("/beauty/"); return m; }),
         [](RecordingTarget& t) { return S::setBeauty(t, "/beauty/"); }},
        {"update_beauty",
         make([] { auto* m = new IAsynProto::vqe_effect_update_beauty; m->set_fsmoothintensity(0.1f); m->set_fbrightenintensity(0.2f); return m; }),
         [](RecordingTarget& t) { return S::updateBeauty(t, 0.1f, 0.2f); }},
        {"set_buildin_makeup",
         make([] { auto* m = new IAsynProto::vqe_effect_set_buildin_makeup; m->set_strmakeupname("/mk/"); return m; }),
         [](RecordingTarget& t) { return S::setBuildInMakeup(t, "/mk/"); }},
        {"set_buildin_hdr",
         make([] { auto* m = new IAsynProto::vqe_effect_set_buildin_hdr; m->set_filepath("/hdr/"); return m; }),
         [](RecordingTarget& t) { return S::setBuildInHdr(t, "/hdr/"); }},
        {"set_reshape_face",
         make([] { auto* m = new IAsynProto::vqe_effect_set_reshape_face; m->set_filepath("/rs/"); return m; }),
         [](RecordingTarget& t) { return S::setReshapeFace(t, "/rs/"); }},
        {"update_reshape_face",
         make([] { auto* m = new IAsynProto::vqe_effect_update_reshape_face; m->set_fintensity(0.4f); return m; }),
         [](RecordingTarget& t) { return S::updateReshapeFace(t, 0.4f); }},
        {"update_reshape_face_intensity",
         make([] { auto* m = new IAsynProto::vqe_effect_update_reshape_face_intensity; m->set_eyeintensity(0.5f); m->set_cheekintensity(0.6f); return m; }),
         [](RecordingTarget& t) { return S::updateReshapeFaceIntensity(t, 0.5f, 0.6f); }},
        {"set_music_effect",
         make([] { auto* m = new IAsynProto::vqe_effect_set_music_effect; m->set_strpath("/music/"); return m; }),
         [](RecordingTarget&) { return -1; }},
        {"update_music_effect_volume",
         make([] { auto* m = new IAsynProto::vqe_effect_update_music_effect_volume; m->set_volume(0.5f); return m; }),
         [](RecordingTarget&) { return -1; }},
        {"switch_color_filter_v2",
         make([] { auto* m = new IAsynProto::vqe_effect_switch_color_filter_v2; m->set_leftfilterpath("/l/"); m->set_rightfilterpath("/r/"); m->set_position(0.3f); return m; }),
         [](RecordingTarget& t) { return S::switchColorFilter(t, "/l/", "/r/", 0.3f); }},
        {"set_color_filter_v2",
         make([] { auto* m = new IAsynProto::vqe_effect_set_color_filter_v2; m->set_filter_path("/f/"); return m; }),
         [](RecordingTarget& t) { return S::setColorFilter(t, "/f/"); }},
        {"switch_color_filter_intensity_v3",
         make([] { auto* m = new IAsynProto::vqe_effect_switch_color_filter_intensity_v3; m->set_leftfilterpath("/l/"); m->set_rightfilterpath("/r/"); m->set_position(0.3f); m->set_leftintensity(0.7f); m->set_rightintensity(0.8f); return m; }),
         [](RecordingTarget& t) { return S::switchColorFilterIntensity(t, "/l/", "/r/", 0.3f, 0.7f, 0.8f); }},
        {"set_color_filter_intensity_v3",
         make([] { auto* m = new IAsynProto::vqe_effect_set_color_filter_intensity_v3; m->set_filter_path("/f/"); m->set_intensity(0.2f); return m; }),
         [](RecordingTarget& t) { return S::setColorFilterIntensity(t, "/f/", 0.2f); }},
        {"set_skin_tone_filter",
         make([] { auto* m = new IAsynProto::vqe_effect_set_skin_tone_filter; m->set_filter_path("/st/"); return m; }),
         [](RecordingTarget& t) { return S::setSkinToneFilter(t, "/st/"); }},
        {"set_audio_recognize_dict",
         make([] { auto* m = new IAsynProto::vqe_effect_set_audio_recognize_dict; m->set_pairliststr(" a : 1 , b:2"); return m; }),
         [](RecordingTarget& t) { return S::setAudioRecognizeDict(t, " a : 1 , b:2"); }},
    };
    // Each instance starts with the built-in features, an adjustment for 1009
    // and a general effect for "/fade/".
    auto prepare = [](RecordingTarget& t) {
        t.makeBuiltins();
        S::setAdjustmentResource(t, 1009, "/fd/");
        t.makeFeature("GeneralEffect", "/fade/");
        t.log.clear();
    };
    for (const Case& c : cases) {
        RecordingTarget direct, queued;
        prepare(direct);
        prepare(queued);
        const int directResult = c.direct(direct);

        VQE::AsynMsgChannel channel(&queued);
        Msg msg = c.message();
        ASSERT_TRUE(channel.send(*msg)) << c.name;
        EXPECT_TRUE(queued.log.empty()) << c.name;
        // The handler's own answer, for the same request.
        RecordingTarget answered;
        prepare(answered);
        EXPECT_EQ(directResult, VQE::MsgHandler(&answered).Process(*msg)) << c.name;

        ASSERT_EQ(1, channel.drain()) << c.name;
        EXPECT_EQ(direct.log, queued.log) << c.name;
        EXPECT_EQ(direct.table, queued.table) << c.name;
        EXPECT_EQ(direct.dict, queued.dict) << c.name;
        if (directResult == 0) EXPECT_FALSE(queued.log.empty()) << c.name << " reached nothing";
    }
}
