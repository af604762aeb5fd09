// The message handlers on a manager's own message thread.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <vector>

#include "effect/Features/LustrinEngine/Base/Manager/LTGLustrinManager.h"
#include "effect/Features/LustrinEngine/Base/Message/LustrinMessageDefine.pb.h"
#include "effect/base/vqe_safe_area.h"
#include "foundation/Message/MessageCenter.h"
#include "foundation/Message/MessageProxy.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Quorer.h"

namespace LustrinEngine {
namespace {

// Records what the handlers hand it and which engine instance was current.
class RecordingManager : public LustrinManager {
public:
    RecordingManager() : LustrinManager(nullptr, nullptr, 64, 32, false, "test", 1.0f, true, nullptr) {}
    int onTouchEvent(unsigned pointerId, float x, float y, float force, float major, int type, int count) override {
        std::lock_guard<std::mutex> lock(m);
        touch = {float(pointerId), x, y, force, major, float(type), float(count)};
        return 0;
    }
    void onPause(int flags) override {
        std::lock_guard<std::mutex> lock(m);
        pauses.push_back(flags);
        currentAtPause = Quorer::current();
    }
    void onResume(int flags) override {
        std::lock_guard<std::mutex> lock(m);
        resumes.push_back(flags);
    }
    std::mutex m;
    std::vector<float> touch;
    std::vector<int> pauses;
    std::vector<int> resumes;
    Quorer* currentAtPause = nullptr;
};

bool post(LustrinManager& manager, const google::protobuf::MessageLite& msg, std::function<void()> after = nullptr,
          void* user = nullptr) {
    MessageProxy proxy(manager.getMessageCenter(), msg, nullptr, std::move(after), user);
    return proxy.postMessage();
}

// Runs after every earlier message of the manager.
void drain(LustrinManager& manager) {
    bool ran = false;
    ASSERT_TRUE(post(manager, msg_wait_for_processed(), [&] { ran = true; }));
    ASSERT_TRUE(ran);
}

class LustrinMessageHandlers : public ::testing::Test {
protected:
    void TearDown() override {
        // Ends the loop before the manager goes.
        if (manager) {
            SharePtr<MessageCenter> center = manager->getMessageCenter();
            if (center) center->onDestroy();
            delete manager;
        }
    }
    RecordingManager* manager = new RecordingManager();
};

TEST_F(LustrinMessageHandlers, EveryRequestTypeHasOneHandlerAndNestedRecordsNone) {
    SharePtr<MessageCenter> center = manager->getMessageCenter();
    ASSERT_TRUE(center);
    EXPECT_TRUE(center->getMessageHandlerPool(msg_set_safe_area().GetTypeName()));
    EXPECT_TRUE(center->getMessageHandlerPool(msg_effect_destroy().GetTypeName()));
    EXPECT_FALSE(center->getMessageHandlerPool(msg_rect().GetTypeName()));
    EXPECT_FALSE(center->getMessageHandlerPool(msg_safe_area().GetTypeName()));
    EXPECT_FALSE(center->getMessageHandlerFromFactory(msg_rect(), false, nullptr));
}

TEST_F(LustrinMessageHandlers, FastPostsGrowThePoolSixteenAtATime) {
    SharePtr<MessageCenter> center = manager->getMessageCenter();
    center->onPause();
    msg_on_pause msg;
    for (int i = 0; i < 20; ++i) {
        msg.set_type(i);
        ASSERT_TRUE(post(*manager, msg));
    }
    SharePtr<MessageHandlerPool> pool = center->getMessageHandlerPool(msg.GetTypeName());
    ASSERT_TRUE(pool);
    EXPECT_EQ(pool->getBubbleCount() * pool->getBlocksPerBubble(), 32);
    center->onResume();
    drain(*manager);
    std::lock_guard<std::mutex> lock(manager->m);
    ASSERT_EQ(manager->pauses.size(), 20u);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(manager->pauses[i], i) << "posting order";
}

TEST_F(LustrinMessageHandlers, RendezvousWithoutAfterFunctionIsNotWaitedFor) {
    SharePtr<MessageCenter> center = manager->getMessageCenter();
    center->onPause();
    // With the loop held, a waiting post would never return.
    EXPECT_TRUE(post(*manager, msg_wait_for_processed()));
    center->onResume();
    drain(*manager);
}

TEST_F(LustrinMessageHandlers, SafeAreasWithoutAreasAndWithoutFrame) {
    msg_set_safe_area none;
    none.set_viewtype(4);
    post(*manager, none);
    drain(*manager);
    EXPECT_EQ(manager->getSafeAreaViewType(), 4);
    EXPECT_TRUE(manager->getSafeAreas().empty());

    msg_set_safe_area one;
    one.set_viewtype(2);
    one.add_arealist()->set_style(7);
    msg_safe_area* framed = one.add_arealist();
    framed->set_style(1);
    framed->mutable_frame()->set_left(0.1f);
    framed->mutable_frame()->set_top(0.2f);
    framed->mutable_frame()->set_right(0.3f);
    framed->mutable_frame()->set_bottom(0.4f);
    post(*manager, one);
    drain(*manager);
    ASSERT_EQ(manager->getSafeAreas().size(), 2u);
    const vqe_safe_area_st& a = manager->getSafeAreas()[0];
    EXPECT_EQ(a.style, 7);
    EXPECT_EQ(a.left + a.top + a.right + a.bottom, 0.0f);
    const vqe_safe_area_st& b = manager->getSafeAreas()[1];
    EXPECT_EQ(b.style, 1);
    EXPECT_FLOAT_EQ(b.left, 0.1f);
    EXPECT_FLOAT_EQ(b.bottom, 0.4f);
}

TEST_F(LustrinMessageHandlers, TouchFieldsArriveInOrderAndFlagsUnchanged) {
    msg_on_touch_event touch;
    touch.set_pointerid(3);
    touch.set_x(0.25f);
    touch.set_y(0.5f);
    touch.set_force(0.75f);
    touch.set_majorraduis(9.0f);
    touch.set_type(2);
    touch.set_pointercount(1);
    post(*manager, touch);
    msg_on_resume resume;
    resume.set_type(-1);
    post(*manager, resume);
    drain(*manager);
    std::lock_guard<std::mutex> lock(manager->m);
    EXPECT_EQ(manager->touch, (std::vector<float>{3.0f, 0.25f, 0.5f, 0.75f, 9.0f, 2.0f, 1.0f}));
    EXPECT_EQ(manager->resumes, std::vector<int>{-1});
}

TEST_F(LustrinMessageHandlers, SizeReachesTheManager) {
    msg_set_width_height size;
    size.set_width(640);
    size.set_height(480);
    post(*manager, size);
    drain(*manager);
    EXPECT_EQ(manager->getWidth(), 640u);
    EXPECT_EQ(manager->getHeight(), 480u);
}

TEST(LustrinMessageHandlersTwoManagers, EachHandlerActsOnItsOwnManager) {
    RecordingManager* a = new RecordingManager();
    RecordingManager* b = new RecordingManager();
    msg_on_pause msg;
    msg.set_type(1);
    post(*a, msg);
    msg.set_type(2);
    post(*b, msg);
    drain(*a);
    drain(*b);
    EXPECT_EQ(a->pauses, std::vector<int>{1});
    EXPECT_EQ(b->pauses, std::vector<int>{2});
    EXPECT_EQ(a->currentAtPause, a->getQuorer());
    EXPECT_EQ(b->currentAtPause, b->getQuorer());
    EXPECT_NE(a->getMessageCenter().get(), b->getMessageCenter().get());
    for (RecordingManager* m : {a, b}) {
        m->getMessageCenter()->onDestroy();
        delete m;
    }
}

}  // namespace
}  // namespace LustrinEngine
