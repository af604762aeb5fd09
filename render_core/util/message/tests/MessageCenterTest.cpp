#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/notify/NotificationCenter.h"
#include "render_core/util/message/MainRunLoop.h"
#include "render_core/util/message/MessageCenter.h"

namespace {

using namespace std::chrono_literals;

struct Received {
    unsigned id;
    long first;
    long second;
    std::string text;
    bool hadText;
    std::thread::id thread;
};

class RecordingReceiver : public VRC::Receiver {
public:
    explicit RecordingReceiver(bool consume = false) : m_consume(consume) {}
    bool Update(unsigned int id, long first, long second, const char* text) override {
        got.push_back({id, first, second, text ? text : "", text != nullptr,
                       std::this_thread::get_id()});
        if (onUpdate) onUpdate();
        return m_consume;
    }
    std::vector<Received> got;
    std::function<void()> onUpdate;

private:
    bool m_consume;
};

class MessageCenterTest : public ::testing::Test {
protected:
    void SetUp() override {
        VRC::MainRunLoop::instance().bindCurrentThread();
        VRC::MainRunLoop::instance().pump();
        ASSERT_TRUE(VRC::MessageCenter::init());
    }
    void TearDown() override {
        VRC::MessageCenter::removeAllMsgReceiver();
        VRC::MessageCenter::uninit();
        VRC::MainRunLoop::instance().pump();
        VRC::MainRunLoop::instance().unbindThread();
    }
    // Posts from another thread and pumps the main loop until it is delivered.
    void postFromWorker(int id, long first, long second, const char* text) {
        std::thread t([=] { VRC::MessageCenter::postMessage(id, first, second, text); });
        t.join();
        VRC::MainRunLoop::instance().pumpFor(5s);
    }
};

TEST_F(MessageCenterTest, AttachRulesForIds) {
    RecordingReceiver r;
    EXPECT_FALSE(VRC::MessageCenter::attachMsgReceiver(16, &r));
    EXPECT_FALSE(VRC::MessageCenter::attachMsgReceiver(5, &r));
    EXPECT_FALSE(VRC::MessageCenter::attachMsgReceiver(17, nullptr));
    EXPECT_TRUE(VRC::MessageCenter::attachMsgReceiver(17, &r));
    EXPECT_FALSE(VRC::MessageCenter::attachMsgReceiver(17, &r));
    EXPECT_TRUE(VRC::MessageCenter::attachMsgReceiver(18, &r));
    RecordingReceiver never;
    EXPECT_TRUE(VRC::MessageCenter::detachMsgReceiver(17, &never));
    EXPECT_FALSE(VRC::MessageCenter::detachMsgReceiver(3, &r));
    EXPECT_FALSE(VRC::MessageCenter::attachAllMsgsReceiver(nullptr));
    EXPECT_TRUE(VRC::MessageCenter::attachAllMsgsReceiver(&r));
    EXPECT_TRUE(VRC::MessageCenter::attachAllMsgsReceiver(&r));  // moved, not doubled
    postFromWorker(30, 0, 0, nullptr);
    EXPECT_EQ(r.got.size(), 1u);
}

TEST_F(MessageCenterTest, SentMessagesReachPerIdReceiversOnTheSendingThread) {
    RecordingReceiver perId, all;
    VRC::MessageCenter::attachMsgReceiver(22, &perId);
    VRC::MessageCenter::attachAllMsgsReceiver(&all);
    std::thread::id sender;
    std::thread t([&] {
        sender = std::this_thread::get_id();
        VRC::MessageCenter::sendMessage(22, 1, 2, "hi");
        VRC::MessageCenter::sendMessage(23, 1, 2, "other id");
    });
    t.join();
    ASSERT_EQ(perId.got.size(), 1u);
    EXPECT_EQ(perId.got[0].id, 22u);
    EXPECT_EQ(perId.got[0].text, "hi");
    EXPECT_EQ(perId.got[0].thread, sender);
    VRC::MainRunLoop::instance().pump();
    EXPECT_TRUE(all.got.empty());
}

TEST_F(MessageCenterTest, PostedMessagesReachAllMsgsReceiversOnTheMainThread) {
    RecordingReceiver perId, all;
    VRC::MessageCenter::attachMsgReceiver(22, &perId);
    VRC::MessageCenter::attachAllMsgsReceiver(&all);
    std::string text = "posted";
    std::thread t([&] {
        VRC::MessageCenter::postMessage(22, 5000000000L, -7, text.c_str());
        // Not delivered synchronously off the main thread.
        EXPECT_TRUE(all.got.empty());
    });
    t.join();
    text = "changed after posting";  // the text was copied
    EXPECT_EQ(VRC::MainRunLoop::instance().pumpFor(5s), 1);
    ASSERT_EQ(all.got.size(), 1u);
    EXPECT_EQ(all.got[0].id, 22u);
    EXPECT_EQ(all.got[0].first, 5000000000L);  // arguments arrive in full
    EXPECT_EQ(all.got[0].second, -7);
    EXPECT_EQ(all.got[0].text, "posted");
    EXPECT_EQ(all.got[0].thread, std::this_thread::get_id());
    EXPECT_TRUE(perId.got.empty());

    // Posting on the main thread delivers at once.
    VRC::MessageCenter::postMessage(40, 1, 0, nullptr);
    ASSERT_EQ(all.got.size(), 2u);
    EXPECT_FALSE(all.got[1].hadText);
}

TEST_F(MessageCenterTest, InvalidPostedIdsAreDroppedButNegativeSendsReachUnsignedIds) {
    RecordingReceiver all, negative;
    VRC::MessageCenter::attachAllMsgsReceiver(&all);
    ASSERT_TRUE(VRC::MessageCenter::attachMsgReceiver(static_cast<unsigned>(-5), &negative));
    VRC::MessageCenter::postMessage(-5, 0, 0, nullptr);
    VRC::MessageCenter::postMessage(16, 0, 0, nullptr);
    VRC::MainRunLoop::instance().pump();
    EXPECT_TRUE(all.got.empty());
    VRC::MessageCenter::sendMessage(-5, 3, 4, nullptr);
    ASSERT_EQ(negative.got.size(), 1u);
    EXPECT_EQ(negative.got[0].id, static_cast<unsigned>(-5));
}

TEST_F(MessageCenterTest, ConsumingStopsOnlyItsOwnList) {
    RecordingReceiver first(true), second, all(true);
    VRC::MessageCenter::attachMsgReceiver(30, &first);
    VRC::MessageCenter::attachMsgReceiver(30, &second);
    VRC::MessageCenter::sendMessage(30, 0, 0, nullptr);
    EXPECT_EQ(first.got.size(), 1u);
    EXPECT_TRUE(second.got.empty());

    VRC::MessageCenter::attachAllMsgsReceiver(&all);
    EXPECT_TRUE(dispatchVrcMsgToReceiver(30, 0, 0, nullptr));
    EXPECT_EQ(all.got.size(), 1u);
    EXPECT_EQ(first.got.size(), 2u);
    EXPECT_FALSE(dispatchVrcMsgToCppReceiver(31, 0, 0, nullptr));
    EXPECT_FALSE(dispatchVrcMsgToReceiver(16, 0, 0, nullptr));
}

TEST_F(MessageCenterTest, ReceiversMayChangeTheListsAndSendFromUpdate) {
    RecordingReceiver a, b, late, nested;
    VRC::MessageCenter::attachMsgReceiver(50, &a);
    VRC::MessageCenter::attachMsgReceiver(50, &b);
    VRC::MessageCenter::attachMsgReceiver(51, &nested);
    a.onUpdate = [&] {
        VRC::MessageCenter::detachMsgReceiver(50, &b);   // not called after detachment
        VRC::MessageCenter::attachMsgReceiver(50, &late);  // first called next time
        VRC::MessageCenter::sendMessage(51, 0, 0, nullptr);  // nested send, same thread
    };
    VRC::MessageCenter::sendMessage(50, 0, 0, nullptr);
    EXPECT_EQ(a.got.size(), 1u);
    EXPECT_TRUE(b.got.empty());
    EXPECT_TRUE(late.got.empty());
    EXPECT_EQ(nested.got.size(), 1u);
    a.onUpdate = nullptr;
    VRC::MessageCenter::sendMessage(50, 0, 0, nullptr);
    EXPECT_EQ(late.got.size(), 1u);
}

TEST_F(MessageCenterTest, DebugImagePostsNotificationInsteadOfMessage) {
    RecordingReceiver all;
    VRC::MessageCenter::attachAllMsgsReceiver(&all);
    int observer = 0;
    std::shared_ptr<const VRC::DebugImage> image;
    int index = -1;
    std::thread::id deliveredOn;
    platform::NotificationCenter::defaultCenter().addObserver(
        &observer, "feature_debug_info", [&](const platform::Notification& n) {
            image = std::any_cast<std::shared_ptr<const VRC::DebugImage>>(n.object);
            index = std::any_cast<int>(n.userInfo.at("featureTypeIndex"));
            deliveredOn = std::this_thread::get_id();
        });
    std::vector<unsigned char> pixels(VRC::DebugImage::kByteCount);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<unsigned char>(i * 7);
    std::thread t([&] {
        VRC::MessageCenter::postMessage(37, 3, 0, reinterpret_cast<const char*>(pixels.data()));
    });
    t.join();
    std::fill(pixels.begin(), pixels.end(), 0);  // the poster may reuse its block at once
    VRC::MainRunLoop::instance().pumpFor(5s);
    platform::NotificationCenter::defaultCenter().removeObserver(&observer);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(index, 2);
    EXPECT_EQ(deliveredOn, std::this_thread::get_id());
    EXPECT_EQ(image->width, 720);
    EXPECT_EQ(image->height, 1280);
    ASSERT_EQ(image->pixels.size(), 3686400u);
    EXPECT_EQ(image->pixels[1001], static_cast<unsigned char>(1001 * 7));
    EXPECT_TRUE(all.got.empty());

    // Id 37 with a null text is an ordinary message.
    postFromWorker(37, 3, 0, nullptr);
    ASSERT_EQ(all.got.size(), 1u);
    EXPECT_FALSE(all.got[0].hadText);
}

TEST_F(MessageCenterTest, QueuedDeliveryOutlivesSenderReplacement) {
    RecordingReceiver all;
    VRC::MessageCenter::attachAllMsgsReceiver(&all);
    std::thread t([] { VRC::MessageCenter::postMessage(60, 1, 1, "queued"); });
    t.join();
    VRC::MessageCenter::setSender(new VRC::MessageSender);
    VRC::MainRunLoop::instance().pumpFor(5s);
    ASSERT_EQ(all.got.size(), 1u);
    EXPECT_EQ(all.got[0].text, "queued");
}

class CountingSender : public VRC::MessageSender {
public:
    bool send(int, long, long, const char*) override {
        ++sends;
        return true;
    }
    int sends = 0;
};

TEST_F(MessageCenterTest, CustomSenderAndNoSender) {
    RecordingReceiver r;
    VRC::MessageCenter::attachMsgReceiver(70, &r);
    auto* custom = new CountingSender;
    VRC::MessageCenter::setSender(custom);
    VRC::MessageCenter::sendMessage(70, 0, 0, nullptr);
    EXPECT_EQ(custom->sends, 1);
    EXPECT_TRUE(r.got.empty());
    VRC::MessageCenter::releaseSender();
    VRC::MessageCenter::sendMessage(70, 0, 0, nullptr);
    VRC::MessageCenter::postMessage(70, 0, 0, nullptr);
    VRC::MainRunLoop::instance().pump();
    EXPECT_TRUE(r.got.empty());
}

TEST_F(MessageCenterTest, NothingWorksWithoutACentre) {
    RecordingReceiver r;
    VRC::MessageCenter::uninit();
    EXPECT_FALSE(VRC::MessageCenter::isInitialized());
    EXPECT_FALSE(VRC::MessageCenter::attachMsgReceiver(20, &r));
    EXPECT_FALSE(VRC::MessageCenter::attachAllMsgsReceiver(&r));
    EXPECT_FALSE(VRC::MessageCenter::detachMsgReceiver(20, &r));
    EXPECT_FALSE(VRC::MessageCenter::removeAllMsgReceiver());
    VRC::MessageCenter::sendMessage(20, 0, 0, nullptr);
    VRC::MessageCenter::postMessage(20, 0, 0, nullptr);
    EXPECT_EQ(VRC::MainRunLoop::instance().pump(), 0);
    EXPECT_FALSE(dispatchVrcMsgToReceiver(20, 0, 0, nullptr));
    EXPECT_TRUE(VRC::MessageCenter::init());
    EXPECT_TRUE(VRC::MessageCenter::attachMsgReceiver(20, &r));
}

TEST_F(MessageCenterTest, PosterFollowsBackgroundNotifications) {
    // The flag does not change delivery: posting still works in the background.
    RecordingReceiver all;
    VRC::MessageCenter::attachAllMsgsReceiver(&all);
    platform::NotificationCenter::defaultCenter().postNotificationName(
        platform::kNotificationDidEnterBackground);
    postFromWorker(80, 0, 0, nullptr);
    platform::NotificationCenter::defaultCenter().postNotificationName(
        platform::kNotificationDidEnterForeground);
    EXPECT_EQ(all.got.size(), 1u);
}

TEST(MainRunLoop, PumpRunsOnlyOnTheMainThreadInPostOrder) {
    auto& loop = VRC::MainRunLoop::instance();
    loop.bindCurrentThread();
    std::vector<int> order;
    loop.post([&] { order.push_back(1); });
    loop.post([&] {
        order.push_back(2);
        loop.post([&] { order.push_back(3); });  // waits for the next pump
    });
    int offMain = 0;
    std::thread t([&] { offMain = loop.pump(); });
    t.join();
    EXPECT_EQ(offMain, -1);
    EXPECT_EQ(loop.pump(), 2);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    EXPECT_EQ(loop.pump(), 1);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    loop.unbindThread();
}

}  // namespace
