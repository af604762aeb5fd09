#include "effect/effect_framework/event/VqeEventSystem.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "effect/effect_framework/event/tests/EventTestSupport.h"

using namespace VQS;
using evtest::Blob;
using evtest::Recorder;
using evtest::Seq;
using evtest::SeqEvent;
using evtest::seqEvent;

namespace {

int g_forwarded = 0;
void countForward(const IEvent&) { ++g_forwarded; }

struct ForwarderScope {
    ForwarderScope() {
        g_forwarded = 0;
        setEngineEventForwarder(countForward);
    }
    ~ForwarderScope() { setEngineEventForwarder(nullptr); }
};

TEST(VqeEventSystemTest, QueuesAreSizedPerLayerAndKind) {
    VqeEventSystem bus;
    EXPECT_TRUE(bus.initial() == false);  // already sized: a second run refuses
    EXPECT_FALSE(bus.getQueue(0, EVENT_QUEUE_NTF_INDEX)->initialised());
    for (int layer = 1; layer <= 6; ++layer) {
        const int ntf = layer == 2 ? 81920 : layer == 3 ? 393216 : 8192;
        EXPECT_EQ(bus.getQueue(layer, EVENT_QUEUE_NTF_INDEX)->size(), ntf) << layer;
        EXPECT_EQ(bus.getQueue(layer, EVENT_QUEUE_REQ_INDEX)->size(), 8192) << layer;
    }
    EXPECT_EQ(bus.getQueue(7, 0), nullptr);
}

TEST(VqeEventSystemTest, NotificationSizeLimitIs131072) {
    VqeEventSystem bus;
    NtfEvent<Blob<131056>> exact;
    exact.m_layer = 3;
    ASSERT_EQ(exact.getSelfSize(), 131072);
    EXPECT_TRUE(bus.ntfEvent(exact));
    EXPECT_TRUE(bus.outsideNtfEvent(exact));

    ForwarderScope forward;
    evtest::ReportedSizeEvent<131073> over;
    over.m_layer = 3;
    EXPECT_FALSE(bus.ntfEvent(over));
    EXPECT_FALSE(bus.outsideNtfEvent(over));
    EXPECT_EQ(g_forwarded, 0);  // refused at the entry, before anything else
}

TEST(VqeEventSystemTest, RequestSizeLimitIs65536AndTheRingStillDecides) {
    VqeEventSystem bus;
    ForwarderScope forward;
    // 65536 passes the entry (the engine sees it) but no 8192-byte request ring holds it.
    evtest::ReportedSizeEvent<65536> atLimit;
    EXPECT_FALSE(bus.reqEvent(atLimit));
    EXPECT_EQ(g_forwarded, 1);
    evtest::ReportedSizeEvent<65537> over;
    EXPECT_FALSE(bus.reqEvent(over));
    EXPECT_EQ(g_forwarded, 1);

    ReqEvent<Blob<8168>> largest;  // 8184 bytes + 8-byte header = the whole ring
    EXPECT_TRUE(bus.reqEvent(largest));
    EXPECT_FALSE(bus.reqEvent(largest));
}

TEST(VqeEventSystemTest, QueueFillsToExactlyItsCapacity) {
    VqeEventSystem bus;
    for (int i = 0; i < 8192 / 32; ++i) ASSERT_TRUE(bus.ntfEvent(seqEvent(1, i))) << i;
    EXPECT_EQ(bus.getQueue(1, EVENT_QUEUE_NTF_INDEX)->GetFreeCount(), 0);
    EXPECT_FALSE(bus.ntfEvent(seqEvent(1, 999)));
    EXPECT_TRUE(bus.ntfEvent(seqEvent(4, 0)));  // other layers are unaffected

    // Seven face-sized results fill the layer-3 ring; an eighth is refused.
    auto face = std::make_unique<NtfEvent<Blob<55992>>>();
    face->m_layer = 3;
    ASSERT_EQ(face->getSelfSize(), 56008);
    for (int i = 0; i < 7; ++i) ASSERT_TRUE(bus.ntfEvent(*face)) << i;
    EXPECT_FALSE(bus.ntfEvent(*face));
}

TEST(VqeEventSystemTest, LargeEventIsRefusedOnSmallLayerAndAcceptedOnLargeOne) {
    VqeEventSystem bus;
    auto face = std::make_unique<NtfEvent<Blob<55992>>>();
    face->m_layer = 1;
    EXPECT_FALSE(bus.ntfEvent(*face));
    face->m_layer = 2;
    EXPECT_TRUE(bus.ntfEvent(*face));

    // The largest event an 8192-byte ring takes.
    NtfEvent<Blob<8168>> largest;
    largest.m_layer = 6;
    EXPECT_TRUE(bus.ntfEvent(largest));
    NtfEvent<Blob<8176>> tooLarge;
    tooLarge.m_layer = 5;
    EXPECT_FALSE(bus.ntfEvent(tooLarge));
}

TEST(VqeEventSystemTest, BadLayersAreRefused) {
    VqeEventSystem bus;
    for (int layer : {-1, 0, 7}) {
        EXPECT_FALSE(bus.ntfEvent(seqEvent(layer, 0))) << layer;
        EXPECT_FALSE(bus.reqEvent(seqEvent(layer, 0))) << layer;
    }
    EXPECT_FALSE(bus.ntfEvent(static_cast<const IEvent*>(nullptr)));
}

TEST(VqeEventSystemTest, DeliversLayersInAscendingOrderEachFirstInFirstOut) {
    VqeEventSystem bus;
    Recorder r;
    r.InitEventSystem(&bus);
    ASSERT_TRUE(r.subscribe());
    const std::vector<std::pair<int, int>> posts = {{5, 0}, {1, 1}, {3, 2}, {1, 3}, {5, 4}, {3, 5}, {6, 6}, {2, 7}};
    for (auto [layer, seq] : posts) ASSERT_TRUE(bus.ntfEvent(seqEvent(layer, seq)));
    EXPECT_EQ(bus.processNtf(100), 8);
    std::vector<int> order;
    for (const Seq& s : r.seen) order.push_back(s.seq);
    EXPECT_EQ(order, (std::vector<int>{1, 3, 7, 2, 5, 0, 4, 6}));
    EXPECT_EQ(bus.processNtf(100), 0);
}

TEST(VqeEventSystemTest, DrainCapCoversAllLayersTogether) {
    VqeEventSystem bus;
    Recorder r;
    r.InitEventSystem(&bus);
    ASSERT_TRUE(r.subscribe());
    const std::vector<std::pair<int, int>> perLayer = {{1, 200}, {2, 2400}, {3, 12000}, {4, 200}, {5, 200}};
    for (auto [layer, count] : perLayer)
        for (int i = 0; i < count; ++i) ASSERT_TRUE(bus.ntfEvent(seqEvent(layer, i))) << layer << " " << i;

    EXPECT_EQ(bus.processNtf(10000), 10000);
    ASSERT_EQ(r.seen.size(), 10000u);
    EXPECT_EQ(r.seen[199].layer, 1);
    EXPECT_EQ(r.seen[2599].layer, 2);
    EXPECT_EQ(r.seen.back().layer, 3);
    EXPECT_EQ(r.seen.back().seq, 7399);  // the first 7400 of layer 3

    EXPECT_EQ(bus.processNtf(10000), 5000);
    EXPECT_EQ(r.seen[10000].layer, 3);
    EXPECT_EQ(r.seen[10000].seq, 7400);
    EXPECT_EQ(r.seen.back().layer, 5);
    EXPECT_EQ(bus.processNtf(10000), 0);
}

TEST(VqeEventSystemTest, HandlerPostsReachTheSameDrainOnlyForTheSameOrLaterLayers) {
    struct Case {
        int postLayer;
        size_t seenInFirstDrain;
    };
    for (Case c : {Case{3, 2}, Case{4, 2}, Case{2, 1}}) {
        VqeEventSystem bus;
        Recorder r;
        r.InitEventSystem(&bus);
        ASSERT_TRUE(r.subscribe());
        r.onEvent = [&](const Seq& s) {
            if (s.seq == 0) {
                EXPECT_TRUE(bus.ntfEvent(seqEvent(c.postLayer, 1)));
            }
        };
        ASSERT_TRUE(bus.ntfEvent(seqEvent(3, 0)));
        EXPECT_EQ(bus.processNtf(10000), static_cast<int>(c.seenInFirstDrain)) << c.postLayer;
        EXPECT_EQ(r.seen.size(), c.seenInFirstDrain) << c.postLayer;
        bus.processNtf(10000);
        EXPECT_EQ(r.seen.size(), 2u) << c.postLayer;
    }
}

TEST(VqeEventSystemTest, SubscribingTwiceMovesTheHandlerToTheEnd) {
    VqeEventSystem bus;
    Recorder a, b;
    std::vector<char> calls;
    a.onEvent = [&](const Seq&) { calls.push_back('a'); };
    b.onEvent = [&](const Seq&) { calls.push_back('b'); };
    a.InitEventSystem(&bus);
    b.InitEventSystem(&bus);
    ASSERT_TRUE(a.subscribe());
    ASSERT_TRUE(b.subscribe());
    ASSERT_TRUE(a.subscribe());
    EXPECT_EQ(bus.consumerCount(SeqEvent::getEventKeyStatic()), 2u);
    EXPECT_EQ(a.subscriptionCount(), 1u);
    bus.ntfEvent(seqEvent(2, 0));
    bus.processNtf(10);
    EXPECT_EQ(calls, (std::vector<char>{'b', 'a'}));
}

TEST(VqeEventSystemTest, HandlersChangedDuringDeliveryFollowTheSnapshotRules) {
    VqeEventSystem bus;
    Recorder a, b, late;
    a.InitEventSystem(&bus);
    b.InitEventSystem(&bus);
    late.InitEventSystem(&bus);
    ASSERT_TRUE(a.subscribe());
    ASSERT_TRUE(b.subscribe());
    a.onEvent = [&](const Seq& s) {
        if (s.seq == 0) {
            EXPECT_TRUE(b.unsubscribe());  // b's turn has not come: it is skipped
            EXPECT_TRUE(late.subscribe());  // added now: sees only later events
        }
    };
    bus.ntfEvent(seqEvent(2, 0));
    bus.ntfEvent(seqEvent(2, 1));
    EXPECT_EQ(bus.processNtf(10), 2);
    EXPECT_EQ(a.seen.size(), 2u);
    EXPECT_TRUE(b.seen.empty());
    ASSERT_EQ(late.seen.size(), 1u);
    EXPECT_EQ(late.seen[0].seq, 1);
}

TEST(VqeEventSystemTest, UnsubscribingWhatWasNeverSubscribedChangesNothing) {
    VqeEventSystem bus;
    Recorder a, b;
    a.InitEventSystem(&bus);
    b.InitEventSystem(&bus);
    ASSERT_TRUE(a.subscribe());
    EXPECT_FALSE(b.unsubscribe());
    EXPECT_EQ(bus.consumerCount(SeqEvent::getEventKeyStatic()), 1u);
    Recorder detached;
    EXPECT_FALSE(detached.subscribe());  // no bus attached
    EXPECT_FALSE(detached.ntfEvent(seqEvent(2, 0)));
}

TEST(VqeEventSystemTest, EventsWithoutConsumersAreDropped) {
    VqeEventSystem bus;
    bus.ntfEvent(seqEvent(2, 0));
    EXPECT_EQ(bus.processNtf(10), 1);
    EXPECT_EQ(bus.getQueue(2, EVENT_QUEUE_NTF_INDEX)->GetObjectCount(), 0);
}

TEST(VqeEventSystemTest, ConsumerWithdrawsItsSubscriptionsWhenDestroyed) {
    VqeEventSystem bus;
    {
        Recorder r;
        r.InitEventSystem(&bus);
        ASSERT_TRUE(r.subscribe());
        EXPECT_EQ(bus.consumerCount(SeqEvent::getEventKeyStatic()), 1u);
    }
    EXPECT_EQ(bus.consumerCount(SeqEvent::getEventKeyStatic()), 0u);
    bus.ntfEvent(seqEvent(2, 0));
    EXPECT_EQ(bus.processNtf(10), 1);  // delivered to nobody, no dangling handler
}

TEST(VqeEventSystemTest, RecordWrappingTheRingEndIsDeliveredIntact) {
    VqeEventSystem bus;
    Recorder r;
    r.InitEventSystem(&bus);
    ASSERT_TRUE(r.subscribe());
    const CircleQueue* q = bus.getQueue(1, EVENT_QUEUE_NTF_INDEX);
    int seq = 0;
    while (q->capacity() - q->writePosition() >= 64) {
        ASSERT_TRUE(bus.ntfEvent(seqEvent(1, seq++)));
        ASSERT_EQ(bus.processNtf(1), 1);
    }
    ASSERT_TRUE(bus.ntfEvent(seqEvent(1, seq++)));  // just before the end
    ASSERT_TRUE(bus.ntfEvent(seqEvent(1, seq++)));  // does not fit before the end
    EXPECT_LT(q->writePosition(), 64);
    r.seen.clear();
    EXPECT_EQ(bus.processNtf(10), 2);
    ASSERT_EQ(r.seen.size(), 2u);
    EXPECT_EQ(r.seen[0].seq, seq - 2);
    EXPECT_EQ(r.seen[1].seq, seq - 1);
    EXPECT_EQ(r.seen[1].layer, 1);
}

TEST(VqeEventSystemTest, RequestsGoToTheirServerAndClearNtfLeavesThem) {
    struct Timer : IEventProducer {
        std::vector<int> served;
        bool serve(ReqEvent<Seq>* req) {
            served.push_back(req->m_data.seq);
            return true;
        }
    };
    VqeEventSystem bus;
    Timer server;
    server.InitEventSystem(&bus);
    ASSERT_TRUE(server.addReqReceiveFunc(&Timer::serve));
    ReqEvent<Seq> req;
    req.m_data.seq = 7;
    ASSERT_TRUE(bus.reqEvent(req));
    ASSERT_TRUE(bus.ntfEvent(seqEvent(2, 1)));
    ASSERT_TRUE(bus.ntfEvent(seqEvent(5, 2)));
    EXPECT_EQ(bus.clearNtf(10000), 2);
    EXPECT_EQ(bus.processNtf(10), 0);
    EXPECT_EQ(bus.processReq(10000), 1);
    EXPECT_EQ(server.served, std::vector<int>{7});

    EXPECT_TRUE(server.removeReqReceiveFunc(&Timer::serve));
    EXPECT_FALSE(server.removeReqReceiveFunc(&Timer::serve));
    ReqEvent<Seq> layer0;
    layer0.m_layer = 0;
    EventProducerFunc h;
    EXPECT_FALSE(bus.addProducer(layer0, h));
}

TEST(VqeEventSystemTest, ProducerWithdrawsItsRequestHandlersWhenDestroyed) {
    struct Server : IEventProducer {
        bool serve(ReqEvent<Seq>*) { return true; }
    };
    VqeEventSystem bus;
    {
        Server s;
        s.InitEventSystem(&bus);
        ASSERT_TRUE(s.addReqReceiveFunc(&Server::serve));
    }
    ASSERT_TRUE(bus.reqEvent(ReqEvent<Seq>()));
    EXPECT_EQ(bus.processReq(10), 1);  // no handler left to call into a dead object
}

// An object moved off its bus (to none, as a release does, or to another bus)
// takes its handlers with it: the bus it left never calls into it again, even
// once it is gone.  Attaching the same bus again keeps them.
TEST(VqeEventSystemTest, LeavingTheBusWithdrawsHandlersAndRequestServers) {
    struct Both : Recorder {
        int served = 0;
        bool serve(ReqEvent<Seq>*) {
            ++served;
            return true;
        }
    };
    struct Case {
        const char* name;
        bool toOther;  // else to none
        bool sameAgain;
    };
    for (Case c : {Case{"none", false, false}, Case{"other bus", true, false}, Case{"same bus", false, true}}) {
        VqeEventSystem left, other;
        {
            Both b;
            b.InitEventSystem(&left);
            ASSERT_TRUE(b.subscribe());
            ASSERT_TRUE(b.addReqReceiveFunc(&Both::serve));
            b.InitEventSystem(c.sameAgain ? &left : c.toOther ? &other : nullptr);
            const size_t kept = c.sameAgain ? 1 : 0;
            EXPECT_EQ(b.subscriptionCount(), kept) << c.name;
            EXPECT_EQ(left.consumerCount(SeqEvent::getEventKeyStatic()), kept) << c.name;
            ASSERT_TRUE(left.ntfEvent(seqEvent(2, 0)));
            ASSERT_TRUE(left.reqEvent(ReqEvent<Seq>()));
            left.processNtf(10);
            left.processReq(10);
            EXPECT_EQ(b.seen.size(), kept) << c.name;
            EXPECT_EQ(b.served, static_cast<int>(kept)) << c.name;
        }
        // The object is gone: whatever the bus still holds must not reach it.
        ASSERT_TRUE(left.ntfEvent(seqEvent(2, 1)));
        ASSERT_TRUE(left.reqEvent(ReqEvent<Seq>()));
        EXPECT_EQ(left.processNtf(10), 1) << c.name;
        EXPECT_EQ(left.processReq(10), 1) << c.name;
        EXPECT_EQ(left.consumerCount(SeqEvent::getEventKeyStatic()), 0u) << c.name;
    }
}

TEST(VqeEventSystemTest, ClearNtfFromAHandlerKeepsTheEventInDelivery) {
    VqeEventSystem bus;
    Recorder r;
    r.InitEventSystem(&bus);
    ASSERT_TRUE(r.subscribe());
    r.onEvent = [&](const Seq& s) {
        if (s.seq == 0) {
            EXPECT_EQ(bus.clearNtf(10000), 3);  // two behind it on layer 2, one on layer 4
        }
    };
    for (int i = 0; i < 3; ++i) bus.ntfEvent(seqEvent(2, i));
    bus.ntfEvent(seqEvent(4, 3));
    EXPECT_EQ(bus.processNtf(100), 1);
    ASSERT_EQ(r.seen.size(), 1u);
    EXPECT_EQ(bus.getQueue(2, EVENT_QUEUE_NTF_INDEX)->GetRecordCount(), 0);
    bus.ntfEvent(seqEvent(2, 9));
    EXPECT_EQ(bus.processNtf(100), 1);
    EXPECT_EQ(r.seen.back().seq, 9);
}

TEST(VqeEventSystemTest, DrainingFromAHandlerDeliversNothingTwice) {
    VqeEventSystem bus;
    Recorder r;
    r.InitEventSystem(&bus);
    ASSERT_TRUE(r.subscribe());
    r.onEvent = [&](const Seq&) { EXPECT_EQ(bus.processNtf(10), 0); };
    bus.ntfEvent(seqEvent(2, 0));
    bus.ntfEvent(seqEvent(2, 1));
    EXPECT_EQ(bus.processNtf(10), 2);
    EXPECT_EQ(r.seen.size(), 2u);
}

TEST(VqeEventSystemTest, ForwardsFlaggedEventsToTheEngineEvenWhenTheQueueRefuses) {
    VqeEventSystem bus;
    ForwarderScope forward;
    SeqEvent e = seqEvent(1, 0);
    for (int i = 0; i < 256; ++i) ASSERT_TRUE(bus.ntfEvent(e));
    EXPECT_FALSE(bus.ntfEvent(e));
    EXPECT_EQ(g_forwarded, 257);
    e.m_forwardToEngine = 0;
    bus.ntfEvent(e);
    EXPECT_EQ(g_forwarded, 257);
    e.m_layer = 0;
    e.m_forwardToEngine = 1;
    EXPECT_FALSE(bus.ntfEvent(e));
    EXPECT_EQ(g_forwarded, 257);  // a bad layer is refused before forwarding
}

}  // namespace
