// Payloads that own memory travel through the rings by typed copy and are
// destroyed exactly once: after delivery, when cleared, or with the bus.
// Run under AddressSanitizer to see leaks and double frees.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "effect/effect_framework/event/IEventProducer.h"
#include "effect/effect_framework/event/VqeEventSystem.h"

using namespace VQS;

namespace {

std::atomic<int> g_live{0};

// Like a hand result with its segment buffers: a mask array, a name and a shared list.
struct MaskPayload {
    std::vector<unsigned char> mask;
    std::string name;
    std::shared_ptr<std::vector<int>> shared;
    MaskPayload() { ++g_live; }
    MaskPayload(const MaskPayload& o) : mask(o.mask), name(o.name), shared(o.shared) { ++g_live; }
    MaskPayload& operator=(const MaskPayload&) = default;
    ~MaskPayload() { --g_live; }
};
using MaskEvent = NtfEvent<MaskPayload>;

struct MaskReader : IEventProducer {
    std::vector<std::string> names;
    std::vector<size_t> maskSums;
    bool handle(const MaskEvent* e) {
        names.push_back(e->m_data.name);
        size_t sum = 0;
        for (unsigned char v : e->m_data.mask) sum += v;
        maskSums.push_back(sum);
        return true;
    }
};

MaskEvent makeMask(const std::string& name, size_t n, int layer) {
    MaskEvent e;
    e.m_layer = layer;
    e.m_data.name = name;
    e.m_data.mask.assign(n, 1);
    e.m_data.shared = std::make_shared<std::vector<int>>(100, 7);
    return e;
}

TEST(VqeEventOwnedPayloadTest, PayloadIsCopiedInDeliveredAndDestroyedOnce) {
    std::weak_ptr<std::vector<int>> shared;
    {
        VqeEventSystem bus;
        MaskReader reader;
        reader.InitEventSystem(&bus);
        ASSERT_TRUE(reader.addConsumerFunc(&MaskReader::handle));
        {
            MaskEvent e = makeMask("hand-mask-with-a-long-name-beyond-small-string", 4096, 3);
            shared = e.m_data.shared;
            ASSERT_TRUE(bus.ntfEvent(e));
            ASSERT_TRUE(bus.outsideNtfEvent(e));
            EXPECT_EQ(shared.use_count(), 3);  // the poster's and two queued copies
        }  // the poster's event goes; the queued copies stay intact
        EXPECT_EQ(g_live.load(), 2);
        EXPECT_EQ(bus.processNtf(10), 2);
        EXPECT_EQ(reader.names.size(), 2u);
        EXPECT_EQ(reader.names[1], "hand-mask-with-a-long-name-beyond-small-string");
        EXPECT_EQ(reader.maskSums[0], 4096u);
        EXPECT_EQ(g_live.load(), 0);
        EXPECT_TRUE(shared.expired());
    }
    EXPECT_EQ(g_live.load(), 0);
}

TEST(VqeEventOwnedPayloadTest, ClearedAndUndeliveredPayloadsAreReleased) {
    {
        VqeEventSystem bus;
        for (int i = 0; i < 5; ++i) ASSERT_TRUE(bus.ntfEvent(makeMask("cleared", 1000, 2)));
        for (int i = 0; i < 3; ++i) ASSERT_TRUE(bus.ntfEvent(makeMask("left", 1000, 5)));
        ASSERT_TRUE(bus.reqEvent(ReqEvent<MaskPayload>()));
        EXPECT_EQ(g_live.load(), 9);
        EXPECT_EQ(bus.clearNtf(5), 5);
        EXPECT_EQ(g_live.load(), 4);
    }  // the bus goes with three notifications and one request still queued
    EXPECT_EQ(g_live.load(), 0);
}

TEST(VqeEventOwnedPayloadTest, RingLapsWithOwnedPayloadsLeakNothing) {
    VqeEventSystem bus;
    MaskReader reader;
    reader.InitEventSystem(&bus);
    ASSERT_TRUE(reader.addConsumerFunc(&MaskReader::handle));
    // Enough frames for several laps of the layer-1 ring, two events per frame.
    for (int frame = 0; frame < 3000; ++frame) {
        ASSERT_TRUE(bus.ntfEvent(makeMask("f", static_cast<size_t>(frame % 97), 1)));
        ASSERT_TRUE(bus.ntfEvent(makeMask("g", 3, 1)));
        ASSERT_EQ(bus.processNtf(10000), 2);
    }
    EXPECT_EQ(reader.names.size(), 6000u);
    EXPECT_EQ(g_live.load(), 0);
}

}  // namespace
