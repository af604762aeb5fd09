// App lifecycle notices, numbered messages and the message callback through
// the C interface: what reaches each instance's bus and render cache.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "effect/api/tests/ApiTestSupport.h"
#include "effect/api/vqe_effect_lifecycle_api.h"
#include "effect/base/RenderCache.h"
#include "effect/effect_framework/event/IEventConsumer.h"
#include "effect/effect_framework/event/VqeEventSystem.h"
#include "effect/effect_framework/event/VqeEvents.h"
#include "render_core/util/debug/MemoryInfo.h"

namespace {

using api_test::TableEntry;

class NoticeRecorder : public VQS::IEventConsumer {
public:
    explicit NoticeRecorder(VQS::VqeEventSystem* bus) : m_bus(bus) {
        InitEventSystem(bus);
        addConsumerFunc(&NoticeRecorder::onRecord);
        addConsumerFunc(&NoticeRecorder::onCapture);
        addConsumerFunc(&NoticeRecorder::onMsg);
    }
    ~NoticeRecorder() override { InitEventSystem(nullptr); }
    void drain() { m_bus->processNtf(1000); }
    std::vector<int> records;
    int captures = 0;
    std::vector<VQS::MsgEvent> msgs;

private:
    bool onRecord(const VQS::NtfEvent<VQS::RecodeVedioEvent>* e) {
        records.push_back(e->data().eventCode);
        return true;
    }
    bool onCapture(const VQS::NtfEvent<VQS::CaptureEvent>*) {
        ++captures;
        return true;
    }
    bool onMsg(const VQS::NtfEvent<VQS::MsgEvent>* e) {
        msgs.push_back(e->data());
        return true;
    }
    VQS::VqeEventSystem* m_bus;
};

class ApiMessages : public ::testing::Test {
protected:
    TableEntry entry;
    NoticeRecorder bus{entry.manager().getEventSystem()};
    VQE::RenderCache* cache() { return entry.manager().getRenderCache(); }
};

TEST(ApiNotices, BroadcastsReachInitialisedInstancesOnly) {
    TableEntry initialised, created;
    VQE::effectManagers->setInitialized(initialised.slot(), true);
    NoticeRecorder a(initialised.manager().getEventSystem());
    NoticeRecorder b(created.manager().getEventSystem());

    vqe_effect_record_video_notify(false);
    vqe_effect_capture_notify();
    a.drain();
    b.drain();
    EXPECT_EQ(a.records, std::vector<int>{2});
    EXPECT_EQ(a.captures, 1);
    EXPECT_TRUE(b.records.empty());
    EXPECT_EQ(b.captures, 0);

    vqe_effect_record_video_notify(true);
    a.drain();
    EXPECT_EQ(a.records, (std::vector<int>{2, 1}));

    // The single-handle form reaches an uninitialised instance too.
    vqe_effect_send_RecodeVedioEvent(created.handle());
    vqe_effect_send_RecodeVedioEvent(nullptr);
    vqe_effect_send_RecodeVedioEvent(api_test::neverUsedHandle());
    b.drain();
    EXPECT_EQ(b.records, std::vector<int>{1});
}

TEST(ApiNotices, LifecycleCallsOnlyLog) {
    vqe_effect_will_resign_active();
    vqe_effect_did_become_active();
    vqe_effect_did_enter_back_ground();
    vqe_effect_will_enter_foreground();
    vqe_effect_will_terminate();
    vqe_effect_receive_memory_warning();
}

TEST_F(ApiMessages, ClientDataAliasIsStoredAndSentAsItsKey) {
    vqe_effect_send_msg(entry.handle(), 34952, 41, 7, "payload");
    bus.drain();
    ASSERT_EQ(bus.msgs.size(), 1u);
    EXPECT_EQ(bus.msgs[0].msgID, 41u);
    EXPECT_EQ(bus.msgs[0].arg1, 0);
    EXPECT_EQ(bus.msgs[0].arg2, 7);
    EXPECT_STREQ(bus.msgs[0].arg3, "ClientInterfaceData7");
    ASSERT_NE(cache(), nullptr);
    EXPECT_EQ(cache()->getGeneralData<std::string>("ClientInterfaceData7"), "payload");
    EXPECT_EQ(entry.manager().liveInteractionKeyCount(), 0u);
}

TEST_F(ApiMessages, LiveClientDataRegistersItsKey) {
    vqe_effect_send_msg(entry.handle(), 40, 0, 3, "live");
    bus.drain();
    ASSERT_EQ(bus.msgs.size(), 1u);
    EXPECT_STREQ(bus.msgs[0].arg3, "ClientInterfaceData3");
    EXPECT_EQ(entry.manager().liveInteractionKeyCount(), 1u);
    // The key's data goes after the frame.
    entry.manager().cleanAllLiveInteractionCachedData();
    EXPECT_FALSE(cache()->hasGeneralData("ClientInterfaceData3"));
}

TEST_F(ApiMessages, MultiSegmentStatusSetsRenderCacheAndSendsNothing) {
    for (uint32_t number : {32776u, 32777u}) {
        SCOPED_TRACE(number);
        vqe_effect_send_msg(entry.handle(), number, 5, 9, "ignored");
        bus.drain();
        EXPECT_TRUE(bus.msgs.empty());
        VQE::VQEContextSetter context(VQE::api::contextOf(entry.manager()));
        EXPECT_EQ(entry.manager().getRenderCacheIntValue("muiti_segments_status"), static_cast<int>(number));
        EXPECT_EQ(entry.manager().getRenderCacheIntValue("muiti_segments_clip"), 5);
    }
}

TEST_F(ApiMessages, OrdinaryTextIsCutToTheEventsSize) {
    const std::string text(600, 'x');
    vqe_effect_send_msg(entry.handle(), 12, 1, 2, text.c_str());
    vqe_effect_send_msg(entry.handle(), 13, 0x100000005LL, -1, nullptr);
    bus.drain();
    ASSERT_EQ(bus.msgs.size(), 2u);
    EXPECT_EQ(std::string(bus.msgs[0].arg3), std::string(511, 'x'));
    EXPECT_EQ(bus.msgs[0].arg3[511], '\0');
    EXPECT_EQ(bus.msgs[1].arg1, 5);  // stored as 32 bits
    EXPECT_EQ(bus.msgs[1].arg2, -1);
    EXPECT_STREQ(bus.msgs[1].arg3, "");
}

TEST_F(ApiMessages, CaptureSelectionWithoutTextStillSendsTheEvent) {
    vqe_effect_send_msg(entry.handle(), 37, 1, 1, nullptr);
    vqe_effect_send_msg(entry.handle(), 37, 1, 1, "face:::0x1234");
    bus.drain();
    ASSERT_EQ(bus.msgs.size(), 2u);
    EXPECT_EQ(bus.msgs[0].msgID, 37u);
    EXPECT_STREQ(bus.msgs[1].arg3, "face:::0x1234");
    vqe_effect_send_msg(nullptr, 37, 1, 1, nullptr);
    vqe_effect_send_msg(api_test::neverUsedHandle(), 12, 0, 0, "x");
}

TEST_F(ApiMessages, FirstArgument36SwitchesTextureMemoryAccounting) {
    VRC::MemoryInfo* memory = VRC::MemoryInfo::getInstance();
    const bool before = memory->isOpen();
    vqe_effect_send_msg(entry.handle(), 99, 36, 1, nullptr);
    EXPECT_TRUE(memory->isOpen());
    vqe_effect_send_msg(entry.handle(), 99, 36, 0, nullptr);
    EXPECT_FALSE(memory->isOpen());
    memory->setIsOpen(before);
}

TEST_F(ApiMessages, ClearEventDropsPendingNotices) {
    vqe_effect_send_msg(entry.handle(), 12, 0, 0, "a");
    vqe_effect_send_msg(entry.handle(), 13, 0, 0, "b");
    EXPECT_EQ(vqe_effect_clear_event(entry.handle()), 0);
    bus.drain();
    EXPECT_TRUE(bus.msgs.empty());
    TableEntry destroyed;
    destroyed.withdraw();
    api_test::expectHandleCodes({{"vqe_effect_clear_event", vqe_effect_clear_event}}, destroyed.handle());
}

struct Received {
    int calls = 0;
    int type = 0, arg1 = 0, arg2 = 0;
    std::string text;
};
void receive(void* user, int type, int arg1, int arg2, const char* text) {
    auto* r = static_cast<Received*>(user);
    ++r->calls;
    r->type = type;
    r->arg1 = arg1;
    r->arg2 = arg2;
    r->text = text;
}

TEST_F(ApiMessages, MessageCallbackIsSetAndCleared) {
    Received received;
    EXPECT_EQ(add_effect_msg_receive_func(entry.handle(), &receive, &received), 0);
    entry.manager().onEffectMessage(17, 3, 42, "/pkg");
    EXPECT_EQ(received.calls, 1);
    EXPECT_EQ(received.type, 17);
    EXPECT_EQ(received.arg1, 3);
    EXPECT_EQ(received.arg2, 42);
    EXPECT_EQ(received.text, "/pkg");
    EXPECT_EQ(remove_effect_msg_receive_func(entry.handle()), 0);
    entry.manager().onEffectMessage(17, 4, 43, "/pkg");
    EXPECT_EQ(received.calls, 1);

    EXPECT_EQ(add_effect_msg_receive_func(nullptr, &receive, &received), -6);
    EXPECT_EQ(add_effect_msg_receive_func(api_test::neverUsedHandle(), &receive, &received), -6);
    EXPECT_EQ(remove_effect_msg_receive_func(nullptr), -6);
}

}  // namespace
