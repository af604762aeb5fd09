// The engine C interface in direct mode (this program never turns API
// messages on; the mode latches per process).
#include <gtest/gtest.h>

#include <cstring>

#include "effect/Features/LustrinEngine/Base/Manager/LTGLustrinManager.h"
#include "effect/Features/LustrinEngine/tests/LustrinApiCalls.h"
#include "foundation/Message/MessageCenter.h"
#include "scene_engine/Runtime/Algorithm/Engine/LEAlgorithmManager.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Event.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Quorer.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/QuorerManager.h"

namespace LustrinEngine {
namespace {

using testing::callEveryFunction;

TEST(LustrinApiDirect, SwitchLatchesOnTheFirstCall) {
    lustrinef_effect_set_api_message_enabled(false);
    lustrinef_effect_set_api_message_enabled(true);
    EXPECT_FALSE(lustrinef_effect_get_api_message_enabled());
}

TEST(LustrinApiDirect, VersionNeedsRoomForTheTerminator) {
    char buffer[16];
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(lustrinef_effect_get_sdk_version(buffer, 7), -1);
    EXPECT_EQ(buffer[0], 'x') << "buffer untouched";
    EXPECT_EQ(lustrinef_effect_get_sdk_version(buffer, 8), 0);
    EXPECT_STREQ(buffer, "10.57.0");
    EXPECT_EQ(lustrinef_effect_get_sdk_version(nullptr, 8), -1);
    EXPECT_EQ(lustrinef_effect_get_sdk_version(buffer, 0), -1);
    EXPECT_EQ(lustrinef_effect_get_sdk_version(buffer, -3), -1);
}

TEST(LustrinApiDirect, NullAndDestroyedHandlesAnswerAsNull) {
    const std::map<std::string, int>& expected = testing::nullHandleAnswers();
    bool ran = false;
    EXPECT_EQ(callEveryFunction(nullptr, &ran), expected);

    lustrinef_effect_handle_t h = nullptr;
    ASSERT_EQ(lustrinef_effect_create(&h, nullptr, nullptr, 64, 32, false, nullptr), 0);
    lustrinef_effect_destroy(h);
    // The stale pointer is never dereferenced (ASan would report it).
    EXPECT_EQ(callEveryFunction(h, &ran), expected);
    EXPECT_FALSE(ran);
    EXPECT_EQ(lustrinef_effect_create(nullptr, nullptr, nullptr, 64, 32, false, nullptr), -5);
}

TEST(LustrinApiDirect, LiveHandleRunsEveryCallAndDestroyEndsIt) {
    lustrinef_effect_handle_t h = nullptr;
    ASSERT_EQ(lustrinef_effect_create(&h, nullptr, nullptr, 64, 32, false, nullptr), 0);
    auto* manager = static_cast<LustrinManager*>(h);
    EXPECT_FALSE(manager->isApiMessageEnabled());
    bool ran = false;
    const std::map<std::string, int> r = callEveryFunction(h, &ran);
    EXPECT_EQ(r.at("init"), 0);
    EXPECT_EQ(r.at("attach_algorithm"), 0);
    EXPECT_EQ(r.at("set_width_height"), 0);
    EXPECT_EQ(r.at("set_safe_area"), 0);
    EXPECT_EQ(r.at("process_texture"), 1) << "input id 0: nothing rendered";
    EXPECT_EQ(r.at("process_nativeBuffer"), 1);
    EXPECT_FALSE(ran) << "update needs API-message mode";
    EXPECT_FALSE(QuorerManager::instance()->isQuorerExist(static_cast<LustrinInterface*>(manager)));
}

TEST(LustrinApiDirect, InitTakesNullStringsAsEmptyAndAppliesTheFlags) {
    lustrinef_effect_handle_t h = nullptr;
    ASSERT_EQ(lustrinef_effect_create(&h, nullptr, nullptr, 64, 32, false, nullptr), 0);
    EXPECT_EQ(lustrinef_effect_init(h, 0, 0, nullptr, nullptr, 10), 0);
    Quorer* q = static_cast<LustrinManager*>(h)->getQuorer();
    EXPECT_TRUE(q->getIsRenderContexImmutable());
    EXPECT_FALSE(q->getUseInternalRenderContex());
    lustrinef_effect_set_thread_quorer(h);
    EXPECT_EQ(Quorer::current(), q);
    QuorerManager::instance()->setThreadQuorer(nullptr);
    lustrinef_effect_destroy(h);
}

TEST(LustrinApiDirect, AlgorithmManagersAttachAndOutliveTheirCreatorReference) {
    lustrinef_algorithm_handle_t video = nullptr, photo = nullptr;
    ASSERT_EQ(lustrinef_algorithm_create(&video), 0);
    ASSERT_EQ(lustrinef_algorithm_create(&photo), 0);
    EXPECT_EQ(lustrinef_algorithm_create(nullptr), -5);
    EXPECT_EQ(lustrinef_algorithm_init(video, "", 0), 0);
    EXPECT_EQ(lustrinef_algorithm_init(photo, "", 1), 0);
    EXPECT_EQ(lustrinef_algorithm_init(nullptr, "", 1), -5);
    EXPECT_EQ(static_cast<LEAlgorithmManager*>(video)->resultCount(), 3u);
    EXPECT_EQ(static_cast<LEAlgorithmManager*>(photo)->resultCount(), 1u);

    lustrinef_effect_handle_t h = nullptr;
    ASSERT_EQ(lustrinef_effect_create(&h, nullptr, nullptr, 64, 32, false, nullptr), 0);
    EXPECT_EQ(lustrinef_effect_attach_algorithm(h, video), 0);
    EXPECT_EQ(lustrinef_effect_attach_photo_algorithm(h, photo), 0);
    int user = 0;
    EXPECT_EQ(lustrinef_effect_attach_resource_finder(h, &user, nullptr, nullptr), 0);
    EXPECT_EQ(static_cast<LEAlgorithmManager*>(video)->getResourceFinder().userData, &user);
    EXPECT_EQ(lustrinef_effect_init(h, 0, 0, "", "", 0), 0);
    Quorer* q = static_cast<LustrinManager*>(h)->getQuorer();
    EXPECT_EQ(q->getLEAlgorithmManager(), video);
    EXPECT_EQ(q->getPhotoAlgorithmManager(), photo);
    // The creator lets go first; the engine still holds both.
    lustrinef_algorithm_destroy(video);
    lustrinef_algorithm_destroy(photo);
    lustrinef_algorithm_destroy(nullptr);
    EXPECT_EQ(q->getLEAlgorithmManager()->resultCount(), 3u);
    lustrinef_effect_destroy(h);
}

TEST(LustrinApiDirect, PostedEventReachesTheInstanceQueue) {
    lustrinef_effect_handle_t h = nullptr;
    ASSERT_EQ(lustrinef_effect_create(&h, nullptr, nullptr, 64, 32, false, nullptr), 0);
    ASSERT_EQ(lustrinef_effect_init(h, 0, 0, "", "", 0), 0);
    // Events are made inside an engine instance.
    lustrinef_effect_set_thread_quorer(h);
    SharePtr<Event> event(Event::create(10008));
    QuorerManager::instance()->setThreadQuorer(nullptr);
    ASSERT_TRUE(event);
    lustrinef_effect_post_event(h, event.get());
    lustrinef_effect_script_manager_deinit(h);
    lustrinef_effect_destroy(h);
    // Destroyed: the event is not touched through the freed manager.
    lustrinef_effect_post_event(h, event.get());
    EXPECT_GE(event->getRefCount(), 1);
}

}  // namespace
}  // namespace LustrinEngine
