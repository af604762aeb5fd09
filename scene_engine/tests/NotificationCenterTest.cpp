#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render_core/util/message/MessageCenter.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/NotificationCenter.h"

namespace {

using LustrinEngine::NotificationCenter;

struct Message {
    int id;
    int64_t first;
    int64_t second;
    std::string text;
};

class RecordingReceiver : public LustrinEngine::Receiver {
public:
    explicit RecordingReceiver(bool handles = false) : m_handles(handles) {}
    bool onMessage(int msgId, int64_t first, int64_t second, const char* text) override {
        heard.push_back({msgId, first, second, text ? text : ""});
        return m_handles;
    }
    std::vector<Message> heard;

private:
    bool m_handles;
};

// The render core's side: what the effect framework hears.
class RenderCoreReceiver : public VRC::Receiver {
public:
    bool Update(unsigned int msgId, long first, long, const char*) override {
        ids.push_back(int(msgId));
        firsts.push_back(first);
        return false;
    }
    std::vector<int> ids;
    std::vector<long> firsts;
};

class NotificationCenterTest : public ::testing::Test {
protected:
    void SetUp() override {
        VRC::MessageCenter::init();
        VRC::MessageCenter::attachAllMsgsReceiver(&renderCore);
    }
    void TearDown() override {
        VRC::MessageCenter::detachAllMsgsReceiver(&renderCore);
        VRC::MessageCenter::uninit();
    }
    NotificationCenter centre;
    RenderCoreReceiver renderCore;
};

TEST_F(NotificationCenterTest, AttachingTwiceOrUnderAnAllEntryAddsNothing) {
    RecordingReceiver r;
    EXPECT_TRUE(centre.attachMsgReceiver(7, &r));
    EXPECT_FALSE(centre.attachMsgReceiver(7, &r));
    EXPECT_EQ(centre.receiverCount(), 1u);
    RecordingReceiver all;
    EXPECT_TRUE(centre.attachMsgReceiver(0, &all));
    EXPECT_FALSE(centre.attachMsgReceiver(5, &all));
    EXPECT_FALSE(centre.attachMsgReceiver(7, nullptr));
}

TEST_F(NotificationCenterTest, AttachForAllReplacesEveryEntry) {
    RecordingReceiver r;
    centre.attachMsgReceiver(3, &r);
    centre.attachMsgReceiver(4, &r);
    EXPECT_TRUE(centre.attachAllMsgsReceiver(&r));
    EXPECT_EQ(centre.receiverCount(), 1u);
    centre.sendMessage(9, 1, 2, "x");
    ASSERT_EQ(r.heard.size(), 1u);
    EXPECT_EQ(r.heard[0].id, 9);
}

TEST_F(NotificationCenterTest, DetachingOneIdLeavesTheAllEntry) {
    RecordingReceiver r;
    centre.attachAllMsgsReceiver(&r);
    EXPECT_FALSE(centre.detachMsgReceiver(5, &r));
    centre.sendMessage(5, 0, 0, nullptr);
    EXPECT_EQ(r.heard.size(), 1u);
    EXPECT_TRUE(centre.detachAllMsgsReceiver(&r));
    EXPECT_FALSE(centre.detachAllMsgsReceiver(&r));
}

TEST_F(NotificationCenterTest, NegativeIdsGoOnlyToTheRenderCore) {
    RecordingReceiver r;
    centre.attachAllMsgsReceiver(&r);
    int64_t result = centre.sendMessage(-20, 4, 0, "neg");
    EXPECT_TRUE(r.heard.empty());
    EXPECT_EQ(result, 1);  // the dispatcher reached the render core's receiver
    ASSERT_FALSE(renderCore.ids.empty());
    EXPECT_EQ(renderCore.ids.back(), -20);
    EXPECT_EQ(centre.sendMessage(50, 8, 0, "pos"), 0);
    EXPECT_EQ(renderCore.ids.back(), 50);
    EXPECT_EQ(renderCore.firsts.back(), 8);
    EXPECT_EQ(r.heard.back().text, "pos");
}

TEST_F(NotificationCenterTest, AHandlingReceiverStopsDelivery) {
    RecordingReceiver first(true), second;
    centre.attachMsgReceiver(1, &first);
    centre.attachMsgReceiver(1, &second);
    centre.sendMessage(1, -44, 0, "scene.lua");
    ASSERT_EQ(first.heard.size(), 1u);
    EXPECT_EQ(first.heard[0].first, -44);
    EXPECT_TRUE(second.heard.empty());
    centre.sendMessage(2, 0, 0, "");
    EXPECT_EQ(first.heard.size(), 1u);
}

}  // namespace
