// Feature handles, built-in and ghost features, built-in and colour-filter
// setters, effect selection and the resource tag query of the effect manager.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "effect/Features/GlobalFilter/VQEGlobalFeatureV2.h"
#include "effect/asyn_api/AsynApi.pb.h"
#include "effect/asyn_api/AsynMsgChannel.h"
#include "effect/base/BuiltinResourceFeature.h"
#include "effect/base/EffectManager.h"
#include "effect/base/FeatureRegisterConfig.h"
#include "effect/base/RenderManager.h"
#include "effect/base/ResourceTag.h"
#include "effect/base/VQEBaseFeature.h"
#include "effect/base/VQEError.h"
#include "effect/base/VQEFeatureFactory.h"
#include "foundation/Time/FSystemTime.h"
#include "render_core/testing/LogCapture.h"
#include "render_core/util/message/MessageCenter.h"

namespace {

constexpr const char* kResourceType = "TestResourceFeature";

// A built-in feature class that takes resource packages and intensities.
class ResourceFeature : public VQE::VQEBaseFeature, public VQE::BuiltinResourceFeature {
public:
    ResourceFeature() { m_type = kResourceType; }
    int setBuiltinResource(const std::string& folder) override {
        resources.push_back(folder);
        return 0;
    }
    int setTypedIntensity(int type, float value) override {
        typed.emplace_back(type, value);
        return 0;
    }
    int setIntensityPair(float first, float second) override {
        pair = {first, second};
        return 0;
    }
    std::vector<std::string> resources;
    std::vector<std::pair<int, float>> typed;
    std::pair<float, float> pair{0.f, 0.f};
};

// Records the requests instead of queuing them.
class RecordingManager : public VQE::EffectManager {
public:
    bool SendAsynMsg(const google::protobuf::MessageLite& msg) override {
        sent.emplace_back(msg.GetTypeName(), msg.SerializeAsString());
        return true;
    }
    std::vector<std::pair<std::string, std::string>> sent;
};

char* noFinder(void*, const char*, const char*) { return nullptr; }

std::string filters(const std::string& name) {
    return std::string(CALV_SOURCE_DIR) + "/effect/Features/GlobalFilter/resources/" + name;
}

class EffectManagerFeatures : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        VQE::FeatureRegisterConfig::registerFeatures();
        VQE::VQEFeatureFactory::registerFeature(kResourceType, [] { return new ResourceFeature(); });
    }
    void SetUp() override {
        manager.reset(new RecordingManager());
        manager->setHandle(7);
        ASSERT_EQ(manager->init(nullptr, &noFinder, "dev", nullptr), 0);
    }
    VQE::VQEBaseFeature* feature(uint64_t handle) { return manager->getFeaturePointer(handle); }
    uint64_t ghost(const std::string& folder) {
        uint64_t h = 0;
        EXPECT_EQ(manager->addFeature(std::string(kResourceType), folder, h), 0);
        return h;
    }
    bool inChain(VQE::VQEBaseFeature* f) {
        for (const auto& entry : manager->renderManager()->getBuildInFeatures()) {
            if (entry.second == f) return true;
        }
        return false;
    }

    std::unique_ptr<RecordingManager> manager;
};

}  // namespace

TEST_F(EffectManagerFeatures, BuiltinByNameIsMadeOnceWithItsOrderKey) {
    uint64_t first = 0, second = 0;
    ASSERT_EQ(manager->addFeature("Filter", &first), 0);
    ASSERT_NE(first, 0u);
    EXPECT_EQ(first & 0xffffffffu, 7u);  // the instance's slot in the low half
    EXPECT_NE(first >> 32, 0u);          // the feature's slot in the high half
    const uint32_t countAfterFirst = manager->getBuildinFeatures().count();
    ASSERT_EQ(manager->addFeature("Filter", &second), 0);
    EXPECT_EQ(second, first);
    EXPECT_EQ(manager->getBuildinFeatures().count(), countAfterFirst);  // nothing new built
    EXPECT_EQ(manager->builtinFeatureHandle(VQE::AsynMsgTarget::kFilter), first);
    ASSERT_NE(feature(first), nullptr);
    EXPECT_EQ(feature(first)->getOrderKey(), 2000);
    EXPECT_NE(dynamic_cast<VQE::VQEGlobalFeatureV2*>(feature(first)), nullptr);
    // Not put into the chain by adding.
    EXPECT_FALSE(inChain(feature(first)));
    manager->attachFeature(first);
    EXPECT_TRUE(inChain(feature(first)));
    EXPECT_EQ(manager->detachFeature(first), 0);
    EXPECT_TRUE(inChain(feature(first)));  // no render protocol yet: nothing to take out
}

TEST_F(EffectManagerFeatures, BuiltinNamesAndMissingClasses) {
    struct Case {
        const char* name;
        int code;
    };
    // Anything but a built-in name is refused.
    for (const Case& c : {Case{"filter", -1}, Case{"Beauty", -1}, Case{"", -1}}) {
        uint64_t h = 0;
        EXPECT_EQ(manager->addFeature(c.name, &h), c.code) << c.name;
        EXPECT_EQ(h, 0u) << c.name;
    }
    uint64_t h = 0;
    for (const char* name : {"FaceMakeupV2", "FaceReshape", "Hdrnet"}) {
        h = 0;
        EXPECT_EQ(manager->addFeature(name, &h), 0) << name;
        EXPECT_NE(h, 0u) << name;
    }
    EXPECT_EQ(manager->addFeature(static_cast<const char*>(nullptr), &h), -1);
    EXPECT_EQ(manager->addFeature("Filter", nullptr), -5);
    EXPECT_EQ(VQE::EffectManager::builtinOrderKey(VQE::AsynMsgTarget::kHdrnet), 500);
    EXPECT_EQ(VQE::EffectManager::builtinOrderKey(VQE::AsynMsgTarget::kFaceBeauty), 1000);
    EXPECT_EQ(VQE::EffectManager::builtinOrderKey(VQE::AsynMsgTarget::kSkinTone), 1500);
    EXPECT_EQ(VQE::EffectManager::builtinOrderKey(VQE::AsynMsgTarget::kFaceMakeupV2), 2500);
    EXPECT_EQ(VQE::EffectManager::builtinOrderKey(VQE::AsynMsgTarget::kFaceReshape), 3000);
}

TEST_F(EffectManagerFeatures, GhostFeaturesTakeRisingOrderKeysAndAreFoundWithOrWithoutSlash) {
    const uint64_t a = ghost("/pkg/a/");
    const uint64_t b = ghost("/pkg/b");
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, 0u);
    EXPECT_EQ(feature(a)->getOrderKey(), 400);
    EXPECT_EQ(feature(b)->getOrderKey(), 401);
    EXPECT_EQ(feature(b)->getAbsolutePath(), "/pkg/b/");  // folder normalised, relative path empty
    EXPECT_EQ(manager->nextGhostOrderKey(), 402);

    // The same type and folder again, without the slash: the first feature, no new one.
    const uint32_t count = manager->getBuildinFeatures().count();
    EXPECT_EQ(ghost("/pkg/a"), a);
    EXPECT_EQ(manager->getBuildinFeatures().count(), count);
    EXPECT_EQ(manager->nextGhostOrderKey(), 402);

    uint64_t found = 0;
    EXPECT_EQ(manager->getFeature(std::string(kResourceType), "/pkg/b", found), 0);
    EXPECT_EQ(found, b);
    EXPECT_EQ(manager->getFeature(std::string(kResourceType), "/pkg/b/", found), 0);
    EXPECT_EQ(found, b);
    EXPECT_EQ(manager->getFeature(std::string(kResourceType), "/pkg/c", found), -1);
    EXPECT_EQ(manager->getFeature(std::string("Filter"), "/pkg/b", found), -1);

    // An empty folder makes no ghost; an unknown type neither.
    uint64_t h = 5;
    EXPECT_EQ(manager->addFeature(std::string(kResourceType), "", h), -8);
    EXPECT_EQ(manager->addFeature(std::string("NoSuchType"), "/pkg/a", h), -8);
    EXPECT_EQ(h, 0u);
}

TEST_F(EffectManagerFeatures, LookupByTypeAndByHandle) {
    uint64_t h = 99;
    EXPECT_EQ(manager->getFeature(kResourceType, &h), -7);
    EXPECT_EQ(h, 0u);
    EXPECT_EQ(manager->getFeature(static_cast<const char*>(nullptr), &h), -7);
    EXPECT_EQ(manager->getFeature(kResourceType, nullptr), -5);

    const uint64_t a = ghost("/pkg/a");
    ghost("/pkg/b");
    EXPECT_EQ(manager->getFeature(kResourceType, &h), 0);
    EXPECT_EQ(h, a);  // the first of its type
    // A handle below 2^32 is the bare slot.
    EXPECT_EQ(feature(a >> 32), feature(a));
    EXPECT_EQ(feature(0), nullptr);
    // Nothing of the type among the loaded effects (none is loaded).
    EXPECT_EQ(manager->getFeaturePointerWithType(kResourceType), nullptr);
}

TEST_F(EffectManagerFeatures, ResourceAndIntensitySetters) {
    const uint64_t h = ghost("/pkg/reshape");
    auto* f = static_cast<ResourceFeature*>(feature(h));
    EXPECT_EQ(manager->setBeautyFace(h, "/res/beauty"), 0);
    EXPECT_EQ(manager->setReshapeFace(h, "/res/reshape/"), 0);
    EXPECT_EQ(manager->setBuildInMakeup(h, "/res/makeup"), 0);
    EXPECT_EQ(manager->setBuildInHdr(h, "/res/hdr"), 0);
    EXPECT_EQ(manager->setSkinToneFilter(h, "/res/tone"), 0);
    EXPECT_EQ(f->resources, (std::vector<std::string>{"/res/beauty/", "/res/reshape/", "/res/makeup/", "/res/hdr/",
                                                      "/res/tone/"}));
    EXPECT_TRUE(inChain(f));  // a resource setter attaches its feature
    EXPECT_EQ(manager->updateReshapeFace(h, 0.25f, 0.75f), 0);
    EXPECT_FLOAT_EQ(f->pair.second, 0.75f);
    EXPECT_EQ(manager->setFeatureTypedIntensity(h, 4, 0.5f), 0);
    ASSERT_EQ(f->typed.size(), 1u);
    EXPECT_EQ(f->typed[0].first, 4);

    // A feature of another class is refused as a missing built-in; an absent one with -7.
    uint64_t filter = 0;
    ASSERT_EQ(manager->addFeature("Filter", &filter), 0);
    calv_test::LogCapture log;
    EXPECT_EQ(manager->setBeautyFace(filter, "/res/beauty"), -1);
    EXPECT_TRUE(log.contains("takes no resource package"));
    EXPECT_EQ(manager->updateReshapeFace(filter, 0.1f, 0.2f), -1);
    const uint64_t absent = VQE::makeFeatureHandle(7, 999);
    for (int r : {manager->setBeautyFace(absent, "/x"), manager->setBuildInMakeup(absent, "/x"),
                  manager->setBuildInHdr(absent, "/x"), manager->setReshapeFace(absent, "/x"),
                  manager->setSkinToneFilter(absent, "/x"), manager->updateReshapeFace(absent, 0.5f),
                  manager->updateReshapeFace(absent, 0.5f, 0.5f)}) {
        EXPECT_EQ(r, -7);
    }
}

TEST_F(EffectManagerFeatures, ReleasedFeatureIsAbsentForEverySetter) {
    const uint64_t h = ghost("/pkg/gone");
    VQE::VQEBaseFeature* f = feature(h);
    manager->attachFeature(h);
    ASSERT_TRUE(inChain(f));
    ASSERT_EQ(manager->release(), 0);
    EXPECT_EQ(manager->updateReshapeFace(h, 0.5f), -7);
    EXPECT_EQ(manager->setColorFilterV2(h, filters("warm"), false), -7);
    // The render manager forgot the deleted feature.
    EXPECT_TRUE(manager->renderManager()->getBuildInFeatures().empty());
}

TEST_F(EffectManagerFeatures, DeferredColourFilterQueuesNormalisedPaths) {
    uint64_t h = 0;
    ASSERT_EQ(manager->addFeature("Filter", &h), 0);
    auto* filter = static_cast<VQE::VQEGlobalFeatureV2*>(feature(h));

    EXPECT_EQ(manager->setColorFilterV2(h, filters("warm"), true), 0);
    EXPECT_EQ(manager->setColorFilterV2(h, filters("warm"), filters("mono/"), 0.3f, true), 0);
    EXPECT_EQ(manager->setColorFilterWithIntensityV3(h, filters("mono"), 0.4f, true), 0);
    EXPECT_EQ(manager->setColorFilterWithIntensityV3(h, filters("warm"), filters("mono"), 0.6f, 0.2f, 0.9f, true), 0);
    ASSERT_EQ(manager->sent.size(), 4u);

    IAsynProto::vqe_effect_set_color_filter_v2 one;
    EXPECT_EQ(manager->sent[0].first, "IAsynProto.vqe_effect_set_color_filter_v2");
    ASSERT_TRUE(one.ParseFromString(manager->sent[0].second));
    EXPECT_EQ(one.filter_path(), filters("warm/"));
    IAsynProto::vqe_effect_switch_color_filter_v2 two;
    ASSERT_TRUE(two.ParseFromString(manager->sent[1].second));
    EXPECT_EQ(two.leftfilterpath(), filters("warm/"));
    EXPECT_EQ(two.rightfilterpath(), filters("mono/"));
    EXPECT_FLOAT_EQ(two.position(), 0.3f);
    IAsynProto::vqe_effect_set_color_filter_intensity_v3 three;
    ASSERT_TRUE(three.ParseFromString(manager->sent[2].second));
    EXPECT_EQ(three.filter_path(), filters("mono/"));
    EXPECT_FLOAT_EQ(three.intensity(), 0.4f);
    IAsynProto::vqe_effect_switch_color_filter_intensity_v3 four;
    ASSERT_TRUE(four.ParseFromString(manager->sent[3].second));
    EXPECT_EQ(four.rightfilterpath(), filters("mono/"));
    EXPECT_FLOAT_EQ(four.rightintensity(), 0.9f);

    // Nothing reached the feature; the chain holds it.
    EXPECT_EQ(filter->getCurrentKind(), VQE::VQEGlobalFeatureV2::KIND_NONE);
    EXPECT_TRUE(inChain(filter));
    // The intensity query is never deferred.
    float intensity = 0.f;
    EXPECT_EQ(manager->getColorFilterIntensityV3(h, filters("warm"), &intensity), 0);
    EXPECT_FLOAT_EQ(intensity, 0.9f);  // the warm package's configured intensity
    EXPECT_EQ(manager->sent.size(), 4u);
}

TEST_F(EffectManagerFeatures, QueuedColourFilterRequestsAreCoalescedAndTheLastWins) {
    VQE::EffectManager real;
    real.setHandle(8);
    ASSERT_EQ(real.init(nullptr, &noFinder, "dev", nullptr), 0);
    uint64_t h = 0;
    ASSERT_EQ(real.addFeature("Filter", &h), 0);
    auto* filter = static_cast<VQE::VQEGlobalFeatureV2*>(real.getFeaturePointer(h));
    // The same request twice: one frame queued; then two different ones.
    ASSERT_EQ(real.setColorFilterWithIntensityV3(h, filters("warm"), 0.3f, true), 0);
    ASSERT_EQ(real.setColorFilterWithIntensityV3(h, filters("warm"), 0.3f, true), 0);
    ASSERT_EQ(real.setColorFilterWithIntensityV3(h, filters("warm"), 0.5f, true), 0);
    ASSERT_EQ(real.setColorFilterWithIntensityV3(h, filters("warm"), 0.7f, true), 0);
    EXPECT_EQ(filter->getCurrentKind(), VQE::VQEGlobalFeatureV2::KIND_NONE);
    EXPECT_EQ(real.asynChannel().drain(), 3);
    EXPECT_EQ(filter->getCurrentKind(), VQE::VQEGlobalFeatureV2::KIND_LOOKUP_TABLE);
    EXPECT_FLOAT_EQ(filter->getIntensityValue(), 0.7f);
}

TEST_F(EffectManagerFeatures, ImmediateColourFilterAndItsErrors) {
    uint64_t h = 0;
    ASSERT_EQ(manager->addFeature("Filter", &h), 0);
    auto* filter = static_cast<VQE::VQEGlobalFeatureV2*>(feature(h));
    EXPECT_EQ(manager->setColorFilterV2(h, filters("warm"), false), 0);
    EXPECT_EQ(filter->getCurrentKind(), VQE::VQEGlobalFeatureV2::KIND_LOOKUP_TABLE);
    EXPECT_EQ(manager->setColorFilterV2(h, filters("warm"), filters("mono"), 0.5f, false), 0);
    EXPECT_EQ(manager->setColorFilterWithIntensityV3(h, filters("mono"), 0.25f, false), 0);
    EXPECT_FLOAT_EQ(filter->getIntensityValue(), 0.25f);
    EXPECT_EQ(manager->setColorFilterWithIntensityV3(h, filters("warm"), filters("mono"), 0.5f, 1.f, 0.5f, false), 0);
    EXPECT_TRUE(manager->sent.empty());

    // A folder that does not parse: -1 now (and nothing queued).
    calv_test::LogCapture log;
    EXPECT_EQ(manager->setColorFilterV2(h, filters("no_such_filter"), false), -1);
    EXPECT_EQ(manager->setColorFilterWithIntensityV3(h, filters("no_such_filter"), 0.5f, false), -1);
    float intensity = 0.f;
    EXPECT_EQ(manager->getColorFilterIntensityV3(h, filters("no_such_filter"), &intensity), -1);
    EXPECT_TRUE(log.contains("parse error"));
    // Absent feature: -7; a feature that is no colour filter: -1, not put in the chain.
    const uint64_t absent = VQE::makeFeatureHandle(7, 999);
    EXPECT_EQ(manager->setColorFilterV2(absent, filters("warm"), false), -7);
    EXPECT_EQ(manager->setColorFilterV2(absent, filters("warm"), true), -7);
    EXPECT_EQ(manager->getColorFilterIntensityV3(absent, filters("warm"), &intensity), -7);
    const uint64_t other = ghost("/pkg/other");
    EXPECT_EQ(manager->setColorFilterV2(other, filters("warm"), true), -1);
    EXPECT_FALSE(inChain(feature(other)));
    EXPECT_TRUE(manager->sent.empty());
}

namespace {
// Receives the load-result messages.
struct LoadResults : VRC::Receiver {
    bool Update(unsigned int id, long first, long second, const char* text) override {
        messages.push_back({id, first, second, text ? text : ""});
        return false;
    }
    struct Message {
        unsigned int id;
        long first;
        long second;
        std::string text;
    };
    std::vector<Message> messages;
};

int64_t frozenMicros() { return 5000000; }

std::string renderPackage(const std::string& name) {
    return std::string(CALV_SOURCE_DIR) + "/effect/base/tests/data/render_pkg/" + name;
}
}  // namespace

TEST_F(EffectManagerFeatures, SetEffectSendsTheLoadResultAndNormalisesTheFolder) {
    ASSERT_TRUE(VRC::MessageCenter::init());
    LoadResults results;
    ASSERT_TRUE(VRC::MessageCenter::attachMsgReceiver(0x40, &results));
    LustrinEngine::FSystemTime::Clock clock;
    clock.monotonicMicros = &frozenMicros;
    LustrinEngine::FSystemTime::setClock(clock);
    std::vector<std::pair<uint32_t, std::string>> switches;
    manager->setStickerSwitchHook(
        [&switches](uint32_t id, const std::string& folder) { switches.emplace_back(id, folder); });

    std::string path = renderPackage("two_tints");
    VQEError error;
    const int result = manager->setEffect(path, 42, 3, false, "", &error);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(path, renderPackage("two_tints/"));
    ASSERT_EQ(results.messages.size(), 1u);
    EXPECT_EQ(results.messages[0].first, 1);
    EXPECT_EQ(results.messages[0].second, 0);
    EXPECT_EQ(results.messages[0].text,
              "{\n\t\"vqe_load_sticker_cost\":\t0,\n\t\"vqe_load_sticker_result\":\t1,\n"
              "\t\"vqe_load_sticker_success\":\ttrue,\n\t\"vqe_sticker_id\":\t42\n}");
    EXPECT_EQ(manager->currentStickerId(), 42u);
    EXPECT_EQ(manager->currentRequestId(), 3);
    // The sticker's practice statistics now belong to the new sticker.
    EXPECT_EQ(manager->stickerStatistics().stickerId(), 42);
    EXPECT_FALSE(manager->stickerStatistics().digest().empty());
    EXPECT_EQ(manager->loadStartTime(), 5000);

    // A failed load is reported too; sticker id 0 or an empty folder send nothing.
    std::string missing = renderPackage("no_such_package");
    EXPECT_EQ(manager->setEffect(missing, 43, 4, false, "", &error), 3);
    ASSERT_EQ(results.messages.size(), 2u);
    EXPECT_NE(results.messages[1].text.find("\"vqe_load_sticker_success\":\tfalse"), std::string::npos);
    EXPECT_EQ(manager->previousRequestId(), 3);
    std::string plain = renderPackage("two_tints");
    manager->setEffect(plain, 0, 5, false, "", &error);
    std::string empty;
    manager->setEffect(empty, 44, 6, false, "", &error);
    EXPECT_EQ(empty, "");
    EXPECT_EQ(results.messages.size(), 2u);
    EXPECT_EQ(manager->currentStickerId(), 44u);

    // The statistics heard of every switch, with the normalised folder.
    ASSERT_EQ(switches.size(), 4u);
    EXPECT_EQ(switches[0], std::make_pair(42u, renderPackage("two_tints/")));
    EXPECT_EQ(switches[2].first, 0u);

    // By name: a missing name calls nothing.
    EXPECT_EQ(manager->setEffect(static_cast<const char*>(nullptr), false, &error), 3);
    EXPECT_EQ(switches.size(), 4u);
    EXPECT_EQ(manager->updateEffect(0.5f), -1);
    EXPECT_EQ(manager->updateIntensity(1, 0.5f), -1);

    LustrinEngine::FSystemTime::resetClock();
    VRC::MessageCenter::detachMsgReceiver(0x40, &results);
}

TEST_F(EffectManagerFeatures, SetEffectWithoutRenderManagerIsNotInitialised) {
    VQE::EffectManager bare;
    std::string path = "/pkg/x";
    EXPECT_EQ(bare.setEffect(path, 1, 1, false, "", nullptr), -9);
    EXPECT_EQ(path, "/pkg/x/");
    EXPECT_FALSE(bare.getGeneralAudioStatus());
    char buffer[8] = "keep";
    EXPECT_EQ(bare.getInfoString(1, buffer, sizeof(buffer)), 0);
    EXPECT_STREQ(buffer, "keep");
}

TEST_F(EffectManagerFeatures, InfoStringFitsTheCallersBuffer) {
    char buffer[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(manager->getInfoString(1, buffer, sizeof(buffer)), 0);
    EXPECT_STREQ(buffer, "");  // no chain feature has a debug text
    EXPECT_EQ(manager->getInfoString(1, nullptr, 4), -47);
    EXPECT_EQ(manager->getInfoString(1, buffer, 0), -47);
}

TEST(ResourceTag, AnswerTable) {
    struct Case {
        const char* tags;
        const char* answer;
    };
    for (const Case& c : {Case{"Beauty, Filter", "V9_16,V1_1,V16_9,H1_1,H16_9"},
                          Case{"beauty,3dStickerV3", "V9_16,V1_1,V16_9"},
                          Case{"beauty,generaleffect", "V9_16"},
                          Case{",,,", "V9_16,V1_1,V16_9,H1_1,H16_9"},
                          Case{"", "V9_16,V1_1,V16_9,H1_1,H16_9"},
                          Case{"3dstickerv3,unknown", "V9_16"},
                          Case{"unknown,3dstickerv3", "V9_16"},
                          Case{" W a t e r C o l o r ", "V9_16,V1_1,V16_9,H1_1,H16_9"},
                          Case{"2dsticker", "V9_16"}}) {
        EXPECT_STREQ(VQE::resourceTagAnswer(c.tags), c.answer) << c.tags;
    }
}

TEST(ResourceTag, BufferAndArguments) {
    VQE::EffectManager manager;
    char out[28];
    EXPECT_EQ(manager.getResourceTag("beauty", out, sizeof(out)), 0);
    EXPECT_STREQ(out, "V9_16,V1_1,V16_9,H1_1,H16_9");
    char small[27];
    std::memset(small, 'z', sizeof(small));
    EXPECT_EQ(manager.getResourceTag("beauty", small, sizeof(small)), -1);
    EXPECT_EQ(small[0], 'z');  // nothing written
    EXPECT_EQ(manager.getResourceTag(nullptr, out, sizeof(out)), -47);
    EXPECT_EQ(manager.getResourceTag("beauty", nullptr, 28), -47);
}
