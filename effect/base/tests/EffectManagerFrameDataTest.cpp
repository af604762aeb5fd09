// What the effect manager derives from a frame's results (model matrices,
// the cat-face filter, the 248-point face mesh), the switch messages, and the
// asynchronous requests as the manager itself executes them.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "effect/Features/FaceMakeupV2/algorithm/MakeupFaceTables.h"
#include "effect/asyn_api/AsynApi.pb.h"
#include "effect/asyn_api/AsynMsgChannel.h"
#include "effect/asyn_api/BuiltinSetters.h"
#include "effect/base/VQEBaseFeature.h"
#include "effect/base/tests/EffectManagerTestSupport.h"
#include "render_core/testing/LogCapture.h"
#include "render_core/util/message/MessageCenter.h"

using em_test::req;

namespace {

class EffectManagerFrameData : public ::testing::Test {
protected:
    void SetUp() override {
        manager.reset(new VQE::EffectManager());
        manager->setAlgorithmSystemFactory(
            [this] { return std::unique_ptr<VQE::AlgorithmSystemInterface>(new em_test::RecordingSide(&side)); });
        manager->init(nullptr, &em_test::noFinder, "unit", nullptr);
    }

    // A face whose box spans x0..x1 and y0..y1 (landmarks 0, 32 and 16).
    static AIFaceInfoBase face(int id, float x0, float x1, float y0, float y1) {
        AIFaceInfoBase f;
        f.id = id;
        f.action = static_cast<uint32_t>(id) * 2u;
        f.points_array[0] = AIPoint{x0, y0};
        f.points_array[32] = AIPoint{x1, y0};
        f.points_array[16] = AIPoint{x0, y1};
        return f;
    }
    static vqe_cat_face_st cat(float x0, float x1, float y0, float y1) {
        vqe_cat_face_st c;
        c.points_array[0] = VRC::Vec2(x0, y0);
        c.points_array[15] = VRC::Vec2(x1, y0);
        c.points_array[8] = VRC::Vec2(x0, y1);
        return c;
    }

    em_test::SideLog side;
    std::unique_ptr<VQE::EffectManager> manager;
};

TEST_F(EffectManagerFrameData, ModelMatricesForTheFirstFourFaces) {
    side.hasFaceTracker = true;
    manager->processRequirements(req({5}), true);
    algorithm_result_face_st faces;
    faces.face_info.face_count = 6;
    for (int i = 0; i < 6; ++i) faces.face_info.base_infos[i] = face(i + 1, 0, 1, 0, 1);
    VRC::CBundle bundle;
    bundle.SetHandle("facedetect", &faces);
    manager->_processAlgorithmResult(720, 1280, bundle);
    const auto* items = bundle.GetBundleArray("mode_matrix_array");
    ASSERT_NE(items, nullptr);
    ASSERT_EQ(items->size(), 4u);
    for (int i = 0; i < 4; ++i) {
        const VRC::CBundle& item = (*items)[static_cast<size_t>(i)];
        EXPECT_EQ(item.GetInt("face_detect_face_id"), i + 1);
        EXPECT_EQ(item.GetInt("action_type"), (i + 1) * 2);
        const auto* m = item.GetFloatArray("mode_matrix_item");
        ASSERT_NE(m, nullptr);
        ASSERT_EQ(m->size(), 16u);
        EXPECT_FLOAT_EQ((*m)[0], static_cast<float>((i + 1) * 100 + 720 + 1280));
    }
    // Without the bit nothing is derived.
    manager->processRequirements(req({0}), true);
    VRC::CBundle other;
    other.SetHandle("facedetect", &faces);
    manager->_processAlgorithmResult(720, 1280, other);
    EXPECT_FALSE(other.ContainsKey("mode_matrix_array"));
}

TEST_F(EffectManagerFrameData, HumanFacesOnCatFacesAreDropped) {
    algorithm_result_face_st faces;
    faces.face_info.face_count = 3;
    faces.face_info.base_infos[0] = face(1, 0, 10, 0, 10);    // IoU 0.6 with the first cat
    faces.face_info.base_infos[1] = face(2, 20, 30, 0, 10);   // IoU 0.4 with the second cat
    faces.face_info.base_infos[2] = face(3, 50, 60, 50, 60);  // no overlap
    for (int i = 0; i < 3; ++i) faces.face_info.extra_infos[i].eye_count = 10 + i;
    algorithm_result_cat_face_st cats;
    cats.face_count = 2;
    cats.faces[0] = cat(0, 10, 0, 6);
    cats.faces[1] = cat(20, 30, 0, 4);
    VRC::CBundle bundle;
    bundle.SetHandle("facedetect", &faces);
    bundle.SetHandle("catfacedetect", &cats);

    manager->processRequirements(req({0}), true);  // cat-face detection not in force: faces stay
    manager->_processAlgorithmResult(720, 1280, bundle);
    EXPECT_EQ(faces.face_info.face_count, 3);

    manager->processRequirements(req({0, 7}), true);
    manager->_processAlgorithmResult(720, 1280, bundle);
    ASSERT_EQ(faces.face_info.face_count, 2);
    EXPECT_EQ(faces.face_info.base_infos[0].id, 2);
    EXPECT_EQ(faces.face_info.base_infos[1].id, 3);
    EXPECT_EQ(faces.face_info.extra_infos[0].eye_count, 11) << "extra contours move with their faces";
    EXPECT_EQ(faces.face_info.extra_infos[1].eye_count, 12);
}

TEST_F(EffectManagerFrameData, HandGesturesWhenAHandFlagIsInForce) {
    algorithm_result_hand_st hands;
    hands.hand_count = 2;
    hands.hands[0].info.action = 5;
    hands.hands[1].info.action = 12;
    for (int flag : {0, 60, 61, 62}) {
        SCOPED_TRACE(flag);
        VqeRequirement r = req({10});
        if (flag) r.setParam(flag);
        manager->processRequirements(r, true);
        VRC::CBundle bundle;
        bundle.SetHandle("handdetect", &hands);
        manager->_processAlgorithmResult(720, 1280, bundle);
        const auto* items = bundle.GetBundleArray("hand_info_array");
        if (flag == 0) {
            EXPECT_EQ(items, nullptr);
            continue;
        }
        ASSERT_NE(items, nullptr);
        ASSERT_EQ(items->size(), 2u);
        EXPECT_EQ((*items)[0].GetInt("hand_action_type"), 5);
        EXPECT_EQ((*items)[1].GetInt("hand_action_type"), 12);
    }
}

// ---------------------------------------------------------------- 248-point mesh

TEST_F(EffectManagerFrameData, FaceMeshOncePerFrameForEveryFace) {
    algorithm_result_face_st faces;
    faces.face_info.face_count = 2;
    faces.face_info.base_infos[0] = face(41, 0, 10, 0, 10);
    faces.face_info.base_infos[1] = face(42, 20, 30, 0, 10);
    manager->frameBundle().SetHandle("facedetect", &faces);

    VRC::CBundle* bundle = manager->getBundleInfo();
    ASSERT_EQ(bundle, &manager->frameBundle());
    for (int i = 0; i < 2; ++i) {
        const std::string n = std::to_string(i);
        EXPECT_EQ(bundle->GetInt("cv248id_" + n), 41 + i);
        const auto* points = bundle->GetFloatArray("cv248points_" + n);
        ASSERT_NE(points, nullptr);
        EXPECT_EQ(points->size(), 496u);
        const auto* uv = bundle->GetFloatArray("cv248uv_" + n);
        ASSERT_NE(uv, nullptr);
        EXPECT_EQ(*uv, LustrinEngine::EffectMakeupV2::PomelMeshUV);
        const auto* index = bundle->GetFloatArray("cv248index_" + n);
        ASSERT_NE(index, nullptr);
        // All lip points of these faces coincide: a closed mouth.
        const auto& closed = LustrinEngine::EffectMakeupV2::Pomel_MouthCloseIndices;
        EXPECT_EQ(*index, std::vector<float>(closed.begin(), closed.end()));
    }
    EXPECT_FLOAT_EQ((*bundle->GetFloatArray("cv248points_1"))[0], 20.0f);

    // The second call of the frame finds the mesh and computes nothing.
    faces.face_info.base_infos[0].points_array[0] = AIPoint{99, 99};
    manager->getBundleInfo();
    EXPECT_FLOAT_EQ((*bundle->GetFloatArray("cv248points_0"))[0], 0.0f);
}

TEST_F(EffectManagerFrameData, FaceMeshWithoutFaces) {
    algorithm_result_face_st faces;
    manager->frameBundle().SetHandle("facedetect", &faces);
    std::vector<std::string> keys;
    manager->getBundleInfo()->GetKeys(keys);
    EXPECT_TRUE(std::none_of(keys.begin(), keys.end(),
                             [](const std::string& k) { return k.compare(0, 4, "cv24") == 0; }));
}

// ---------------------------------------------------------------- switch messages

struct PostLog {
    std::vector<std::string> posts;
};
class RecordingSender : public VRC::MessageSender {
public:
    explicit RecordingSender(PostLog* log) : m_log(log) {}
    bool postMsg(int id, long first, long second, const char* text) override {
        m_log->posts.push_back(std::to_string(id) + " " + std::to_string(first) + " " + std::to_string(second) + " " +
                               (text ? text : "(null)"));
        return true;
    }

private:
    PostLog* m_log;
};

TEST_F(EffectManagerFrameData, SwitchBeginAndEndAreAnnounced) {
    PostLog log;
    VRC::MessageCenter::setSender(new RecordingSender(&log));
    VqeRequirement before = req({0, 2});
    before.setParam(3);
    manager->processRequirements(before, true);
    manager->setForceCloseAlgorithm(req({9}));
    manager->onSwitchBegin("/pkg/a/");
    VqeRequirement after = req({1, 9});
    manager->onSwitchEnd("/pkg/b/", after, 0);
    VRC::MessageCenter::setSender(new VRC::MessageSender());
    ASSERT_EQ(log.posts.size(), 2u);
    EXPECT_EQ(log.posts[0], "20 5 13 /pkg/a/") << "bits 0 and 2 with flag 3";
    // The switch cleared the forbidden set: bit 9 is in force again.
    EXPECT_EQ(log.posts[1].substr(0, 10), "20 6 514 /");
    EXPECT_TRUE(manager->getRequirementInForce().hasAlgorithm(9));
}

// ---------------------------------------------------------------- asynchronous requests

IAsynProto::vqe_effect_set_intensity intensityMsg(int type, float value) {
    IAsynProto::vqe_effect_set_intensity m;
    m.set_intensitytype(type);
    m.set_fintensity(value);
    return m;
}

// Records what reaches it; optionally keeps the request queue busy by
// sending the next request while the frame drains (as app threads do when
// they send faster than frames come).
class RecordingFeature : public VQE::VQEBaseFeature {
public:
    int setIntensity(const float& v) override {
        log.push_back("intensity " + std::to_string(v));
        values.push_back(v);
        if (chainTo && v < chainLast) chainTo->asynChannel().send(intensityMsg(12, v + 1.0f));
        return 0;
    }
    int setIntensity(const std::string& key, float v) override {
        log.push_back("named " + key + " " + std::to_string(v));
        return 0;
    }
    void setRootDir(const std::string& folder) override {
        log.push_back("root " + folder);
        VQE::VQEBaseFeature::setRootDir(folder);
    }
    std::vector<std::string> log;
    std::vector<float> values;
    VQE::EffectManager* chainTo = nullptr;
    float chainLast = 0;
};

// An effect manager with a recording feature behind every built-in handle.
struct BuiltinRig {
    explicit BuiltinRig(uint64_t instance) {
        manager.setHandle(instance);
        for (int w = 0; w < VQE::AsynMsgTarget::kBuiltinFeatureCount; ++w) {
            auto* f = new RecordingFeature();
            f->VQE::VQEBaseFeature::setRootDir("/builtin/" + std::to_string(w));
            manager.addFeatureToHandlesManager(f);
            uint64_t handle = 0;
            manager.getFeature(f->getType(), f->getRootDir(), handle);
            manager.setBuiltinFeatureHandle(static_cast<VQE::AsynMsgTarget::BuiltinFeature>(w), handle);
            features.push_back(f);
        }
    }
    ~BuiltinRig() {
        for (auto* f : features) {
            manager.removeFeatureFromHandlesManager(f);
            delete f;
        }
    }
    std::vector<std::string> allLogs() const {
        std::vector<std::string> out;
        for (size_t i = 0; i < features.size(); ++i)
            for (const auto& l : features[i]->log) out.push_back(std::to_string(i) + ": " + l);
        return out;
    }
    VQE::EffectManager manager;
    std::vector<RecordingFeature*> features;
};

TEST(EffectManagerRequests, TenThousandPerFrameAndTheRestNextFrame) {
    // The 8,192-byte ring holds a few hundred requests; the per-frame limit
    // is reached when requests keep arriving while the frame drains.
    BuiltinRig rig(3);
    RecordingFeature& filter = *rig.features[VQE::AsynMsgTarget::kFilter];
    filter.chainTo = &rig.manager;
    filter.chainLast = 10000.0f;
    ASSERT_TRUE(rig.manager.asynChannel().send(intensityMsg(12, 0.0f)));
    calv_test::LogCapture log;
    rig.manager.ProcessAsynMsg();
    EXPECT_EQ(filter.values.size(), 10000u);
    size_t tooMany = 0;
    for (const auto& l : log.all()) tooMany += l.find("ProcessAsynMsg too many !") != std::string::npos;
    EXPECT_EQ(tooMany, 1u);
    log.clear();
    rig.manager.ProcessAsynMsg();
    ASSERT_EQ(filter.values.size(), 10001u);
    EXPECT_FLOAT_EQ(filter.values.back(), 10000.0f) << "the request left over runs in the next frame";
    EXPECT_FALSE(log.contains("too many"));
    for (size_t i = 0; i < filter.values.size(); ++i) ASSERT_FLOAT_EQ(filter.values[i], static_cast<float>(i));
}

TEST(EffectManagerRequests, ARequestHasExactlyTheEffectOfTheDirectCall) {
    using Direct = std::function<int(VQE::AsynMsgTarget&)>;
    struct Case {
        const char* name;
        Direct direct;
        std::function<std::unique_ptr<google::protobuf::MessageLite>()> message;
    };
    namespace S = VQE::BuiltinSetters;
    auto make = [](auto fill) {
        return [fill]() -> std::unique_ptr<google::protobuf::MessageLite> { return fill(); };
    };
    const std::vector<Case> cases = {
        {"beauty", [](VQE::AsynMsgTarget& t) { return S::setBeauty(t, "/p/beauty/"); },
         make([] {
             auto m = std::make_unique<IAsynProto::vqe_effect_set_beauty>();
             m->set_beauty_name("/p/beauty/");
             return m;
         })},
        {"makeup", [](VQE::AsynMsgTarget& t) { return S::setBuildInMakeup(t, "/p/makeup/"); },
         make([] {
             auto m = std::make_unique<IAsynProto::vqe_effect_set_buildin_makeup>();
             m->set_strmakeupname("/p/makeup/");
             return m;
         })},
        {"hdr", [](VQE::AsynMsgTarget& t) { return S::setBuildInHdr(t, "/p/hdr/"); },
         make([] {
             auto m = std::make_unique<IAsynProto::vqe_effect_set_buildin_hdr>();
             m->set_filepath("/p/hdr/");
             return m;
         })},
        {"reshape", [](VQE::AsynMsgTarget& t) { return S::setReshapeFace(t, "/p/reshape/"); },
         make([] {
             auto m = std::make_unique<IAsynProto::vqe_effect_set_reshape_face>();
             m->set_filepath("/p/reshape/");
             return m;
         })},
        {"skin tone", [](VQE::AsynMsgTarget& t) { return S::setSkinToneFilter(t, "/p/tone/"); },
         make([] {
             auto m = std::make_unique<IAsynProto::vqe_effect_set_skin_tone_filter>();
             m->set_filter_path("/p/tone/");
             return m;
         })},
        {"update beauty", [](VQE::AsynMsgTarget& t) { return S::updateBeauty(t, 0.25f, 0.75f); },
         make([] {
             auto m = std::make_unique<IAsynProto::vqe_effect_update_beauty>();
             m->set_fsmoothintensity(0.25f);
             m->set_fbrightenintensity(0.75f);
             return m;
         })},
        {"update reshape", [](VQE::AsynMsgTarget& t) { return S::updateReshapeFace(t, 0.5f); },
         make([] {
             auto m = std::make_unique<IAsynProto::vqe_effect_update_reshape_face>();
             m->set_fintensity(0.5f);
             return m;
         })},
        {"reshape parts", [](VQE::AsynMsgTarget& t) { return S::updateReshapeFaceIntensity(t, 0.1f, 0.2f); },
         make([] {
             auto m = std::make_unique<IAsynProto::vqe_effect_update_reshape_face_intensity>();
             m->set_eyeintensity(0.1f);
             m->set_cheekintensity(0.2f);
             return m;
         })},
    };
    std::vector<std::pair<int, float>> intensities = {{1, 0.3f}, {3, 0.4f}, {10, 0.5f}, {12, 0.6f},
                                                      {17, 0.7f}, {38, 0.8f}, {99, 0.9f}};
    std::vector<Case> all = cases;
    for (const auto& p : intensities) {
        all.push_back({"intensity", [p](VQE::AsynMsgTarget& t) { return S::setIntensity(t, p.first, p.second); },
                       [p]() -> std::unique_ptr<google::protobuf::MessageLite> {
                           return std::make_unique<IAsynProto::vqe_effect_set_intensity>(intensityMsg(p.first, p.second));
                       }});
    }
    for (const Case& c : all) {
        SCOPED_TRACE(c.name);
        BuiltinRig direct(1);
        BuiltinRig queued(2);
        calv_test::LogCapture log;
        c.direct(direct.manager);
        const std::vector<std::string> directLines = log.all();
        log.clear();
        ASSERT_TRUE(queued.manager.asynChannel().send(*c.message()));
        EXPECT_TRUE(queued.allLogs().empty()) << "nothing runs before the frame drains";
        queued.manager.ProcessAsynMsg();
        // The same feature calls, and the same lines where a feature cannot take the value.
        EXPECT_EQ(queued.allLogs(), direct.allLogs());
        EXPECT_EQ(log.all(), directLines);
    }
}

}  // namespace
