// The audio processor chain on both cores: the add checks and id
// assignment, the data path (copy, in place, gain), operations by id and by
// kind, the threaded core's rings, back pressure and stop, and the packet and
// record helpers.

#include "effect/AudioProcess/AudioProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <thread>

#include "effect/AudioProcess/AProcessCore.h"
#include "effect/AudioProcess/tests/AudioChainTestSupport.h"
#include "render_core/testing/LogCapture.h"

using audio_test::GainLog;
using audio_test::RegisteredProcessor;
using VQE::AudioProcess;
using VQE::vqe_aprocess_create_info;
using VQE::vqe_pcm_packet;

namespace {

constexpr int64_t kKindA = 1 << 20;
constexpr int64_t kKindB = 1 << 21;

std::shared_ptr<vqe_aprocess_create_info> create(int64_t kind, int id = 0, int pos = -1) {
    auto info = std::make_shared<vqe_aprocess_create_info>();
    info->kind = kind;
    info->id = id;
    info->pos = pos;
    return info;
}

// Polls until the predicate holds or about two seconds passed.
template <class P>
bool eventually(P pred) {
    for (int i = 0; i < 2000; ++i) {
        if (pred()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return pred();
}

// ---------------------------------------------------------------- adds

TEST(AudioProcessAdd, KindsThatAreNotOneBitAreRefusedBeforeAnythingIsQueued) {
    AudioProcess chain;
    chain.start(true);
    for (int64_t kind : {int64_t{3}, int64_t{0}, int64_t{-4}}) {
        calv_test::LogCapture log;
        auto info = create(kind);
        EXPECT_EQ(chain.addProcessor(info), -1) << kind;
        EXPECT_TRUE(log.contains("Unexpected input Audio Processor type")) << log.text();
        EXPECT_FALSE(log.contains("perfProcessorOperation")) << "nothing queued for kind " << kind;
        EXPECT_EQ(info->id, 0) << "no id spent on a refused kind";
    }
    EXPECT_EQ(chain.addProcessor(nullptr), -1);
}

// The first two ids a process assigns, one in each of two chains that
// share the counter.
bool firstIdsAre101And102() {
    AudioProcess one;
    AudioProcess two;
    one.start(false);
    two.start(true);
    auto a = create(kKindA);
    auto b = create(kKindB);
    one.addProcessor(a);
    two.addProcessor(b);
    return a->id == 101 && b->id == 102;
}

// The counter is one per process; a fresh process shows its first values.
TEST(AudioProcessIdsDeathTest, TheFirstTwoAddsOfAProcessGet101And102) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(firstIdsAre101And102() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

TEST(AudioProcessAdd, IdsComeFromOneCounterAndACallersIdStays) {
    AudioProcess chain;
    chain.start(false);
    auto a = create(kKindA);
    auto b = create(kKindB);
    chain.addProcessor(a);
    chain.addProcessor(b);
    EXPECT_GE(a->id, 101);
    EXPECT_EQ(b->id, a->id + 1);
    auto own = create(kKindA, 7);
    chain.addProcessor(own);
    EXPECT_EQ(own->id, 7);
}

TEST(AudioProcessAdd, TheChecksRunInOrderAndLeaveTheChainAsItWas) {
    RegisteredProcessor a(kKindA, 1.0f), b(kKindB, 1.0f);
    AudioProcess chain;
    EXPECT_EQ(chain.addProcessor(create(kKindA)), -1) << "stopped chain";
    chain.start(false);
    ASSERT_EQ(chain.addProcessor(create(kKindA, 5)), 0);

    struct Case {
        std::shared_ptr<vqe_aprocess_create_info> info;
        int result;
        const char* line;
    } cases[] = {
        {create(kKindB, 5), -1, "duplicate Audio Processor id 5"},
        {create(kKindB, 0, 9), -1, "invalid Audio Processor pos 9"},
        {create(kKindA, 0, -1), -2, "add duplicate Audio Processor by type 100000"},
        {create(1 << 22), -1, "no avalible Audio Processor by type 400000"},
    };
    for (auto& c : cases) {
        calv_test::LogCapture log;
        EXPECT_EQ(chain.addProcessor(c.info), c.result) << c.line;
        EXPECT_TRUE(log.contains(c.line)) << log.text();
    }
    // The core's list: what was added, in chain order.
    {
        VQE::AProcessCoreSync core;
        auto first = create(kKindB, 31);
        auto second = create(kKindA, 32);
        core.perfProcessorOperation(0, first);
        core.perfProcessorOperation(0, second);
        std::vector<std::pair<int, int64_t>> list;
        core.queryList(list);
        EXPECT_EQ(list, (std::vector<std::pair<int, int64_t>>{{31, kKindB}, {32, kKindA}}));
    }
    EXPECT_EQ(chain.delProcessorByType(-1), 1) << "only the first processor was added";

    // "pos" 5 while no processor has id 5 is refused; -1 and 0 name no position.
    chain.start(false);
    EXPECT_EQ(chain.addProcessor(create(kKindA, 0, 5)), -1);
    EXPECT_EQ(chain.addProcessor(create(kKindA, 0, 0)), 0);
    EXPECT_EQ(chain.addProcessor(create(kKindB, 0, -1)), 0);
}

TEST(AudioProcessAdd, TheFactoryStepKnowsNoKindUntilOneIsRegistered) {
    AudioProcess chain;
    chain.start(false);
    calv_test::LogCapture log;
    EXPECT_EQ(chain.addProcessor(create(VQE::kAudioOnsetProcessor)), -1);
    EXPECT_TRUE(log.contains("no avalible Audio Processor by type 2")) << log.text();
    // The factory step itself refuses kind 0 (reachable by a raw operation).
    auto zero = create(0, 1);
    EXPECT_EQ(chain.perfProcessorOperation(0, zero), -1);
    EXPECT_TRUE(log.contains("invalid Audio Processor by type 0")) << log.text();
    EXPECT_TRUE(zero->done);
}

// ---------------------------------------------------------------- synchronous data path

TEST(AudioProcessSync, WithoutProcessorsTheOutputIsACopyOfHeaderAndPlanes) {
    AudioProcess chain;
    chain.start(false);
    std::vector<float> l = audio_test::sine(256, 1000, 48000), r = audio_test::sine(256, 500, 48000);
    std::vector<float> ol(256, 9.0f), orr(256, 9.0f);
    vqe_pcm_packet in, out;
    EXPECT_FALSE(chain.getDataOut(out)) << "no input yet";
    audio_test::borrowFloat(in, l.data(), r.data(), 256);
    in.tag = 0x1234567890LL;
    audio_test::borrowFloat(out, ol.data(), orr.data(), 256);
    out.format = 1;
    out.sampleRate = 0;
    out.samples = 0;
    chain.onDataIn(in);
    ASSERT_TRUE(chain.getDataOut(out));
    EXPECT_EQ(out.format, 7);
    EXPECT_EQ(out.sampleRate, 48000);
    EXPECT_EQ(out.channels, 2);
    EXPECT_EQ(out.tag, 0x1234567890LL);
    EXPECT_EQ(out.samples, 256);
    EXPECT_EQ(ol, l);
    EXPECT_EQ(orr, r);
    EXPECT_FALSE(out.ownsData);
}

TEST(AudioProcessSync, AGainProcessorHalvesTheRmsSampleExactly) {
    RegisteredProcessor gain(kKindA, 0.5f);
    AudioProcess chain;
    chain.start(false);
    ASSERT_EQ(chain.addProcessor(create(kKindA)), 0);
    std::vector<float> l = audio_test::sine(1024, 1000, 48000), r = audio_test::sine(1024, 1000, 48000, 0.3f);
    std::vector<float> ol(1024), orr(1024);
    vqe_pcm_packet in, out;
    audio_test::borrowFloat(in, l.data(), r.data(), 1024);
    audio_test::borrowFloat(out, ol.data(), orr.data(), 1024);
    chain.onDataIn(in);
    ASSERT_TRUE(chain.getDataOut(out));
    for (size_t i = 0; i < l.size(); ++i) {
        ASSERT_EQ(ol[i], l[i] * 0.5f) << i;
        ASSERT_EQ(orr[i], r[i] * 0.5f) << i;
    }
    EXPECT_NEAR(audio_test::rms(ol.data(), ol.size()), 0.5 * audio_test::rms(l.data(), l.size()), 1e-7);
    EXPECT_EQ(l, audio_test::sine(1024, 1000, 48000)) << "the input is left alone";

    // Deactivated by id: the copy goes through unprocessed.
    ASSERT_EQ(chain.setProcessorActive(gain.last->m_id, false), 0);
    chain.onDataIn(in);
    ASSERT_TRUE(chain.getDataOut(out));
    EXPECT_EQ(ol, l);
    EXPECT_EQ(chain.setProcessorActive(9999, false), -1) << "no processor with that id";
}

TEST(AudioProcessSync, OutputWithoutPlanesOrRoomProcessesTheInputInPlace) {
    RegisteredProcessor gain(kKindA, 0.5f);
    AudioProcess chain;
    chain.start(false);
    ASSERT_EQ(chain.addProcessor(create(kKindA)), 0);
    std::vector<float> l = audio_test::sine(64, 1000, 48000);
    const std::vector<float> original = l;
    vqe_pcm_packet in, out;
    audio_test::borrowFloat(in, l.data(), nullptr, 64);
    chain.onDataIn(in);
    ASSERT_TRUE(chain.getDataOut(out));
    for (size_t i = 0; i < l.size(); ++i) ASSERT_EQ(l[i], original[i] * 0.5f);

    // An output too small for the packet is not written past its capacity.
    std::vector<float> small(64, 7.0f);
    audio_test::borrowFloat(out, small.data(), nullptr, 64);
    out.capacity = 100;
    chain.onDataIn(in);
    ASSERT_TRUE(chain.getDataOut(out));
    EXPECT_EQ(small, std::vector<float>(64, 7.0f));
    EXPECT_EQ(l[1], original[1] * 0.25f) << "processed in place again";
}

TEST(AudioProcessOperations, AMaskThatMatchesNothingIsMinusOneOnlyOnTheSynchronousCore) {
    RegisteredProcessor gain(kKindA, 1.0f);
    for (bool threaded : {false, true}) {
        AudioProcess chain;
        chain.start(threaded);
        chain.addProcessor(create(kKindA));
        auto param = std::make_shared<VQE::vqe_aprocess_set_param>();
        param->key = "gain";
        EXPECT_EQ(chain.perfProcessorOperationByType(kKindB, param), threaded ? 0 : -1);
        EXPECT_EQ(chain.perfProcessorOperationByType(kKindA | kKindB, param), 0);
        ASSERT_TRUE(param->waitResult() || eventually([&] { return param->waitResult(); }));
        // A processor's failure is the answer on the synchronous core.
        auto bad = std::make_shared<VQE::vqe_aprocess_set_param>();
        bad->key = "unknown";
        EXPECT_EQ(chain.perfProcessorOperationByType(kKindA, bad), threaded ? 0 : -3);
    }
    AudioProcess stopped;
    EXPECT_EQ(stopped.perfProcessorOperationByType(kKindA, std::make_shared<VQE::vqe_aprocess_param>()), -1);
    EXPECT_EQ(stopped.perfProcessorOperation(1, std::make_shared<VQE::vqe_aprocess_param>()), -1);
    EXPECT_EQ(stopped.delProcessor(1), -1);
    EXPECT_EQ(stopped.setProcessorActiveByType(kKindA, true), -1);
    vqe_pcm_packet p;
    EXPECT_EQ(stopped.onDataIn(p), -1);
    EXPECT_FALSE(stopped.getDataOut(p));
    EXPECT_EQ(stopped.getAbilitySupport(), 0);
}

TEST(AudioProcessOperations, RemovalFlushAndRestartReleaseProcessors) {
    RegisteredProcessor a(kKindA, 1.0f), b(kKindB, 1.0f);
    AudioProcess chain;
    chain.start(false);
    auto ia = create(kKindA);
    chain.addProcessor(ia);
    chain.addProcessor(create(kKindB));
    chain.flush();
    EXPECT_EQ(a.log().all(), (std::vector<std::string>{"flush"}));
    EXPECT_EQ(chain.delProcessor(ia->id), 1);
    EXPECT_EQ(chain.delProcessor(ia->id), 0) << "already gone";
    EXPECT_EQ(a.log().all(), (std::vector<std::string>{"flush", "release"}));
    chain.start(true);  // replaces the core: every processor leaves
    EXPECT_EQ(b.log().all(), (std::vector<std::string>{"flush", "release"}));
}

// ---------------------------------------------------------------- threaded core

TEST(AudioProcessThreaded, AGainProcessorHalvesEachPacketInOrder) {
    RegisteredProcessor gain(kKindA, 0.5f);
    AudioProcess chain;
    chain.start(true);
    chain.addProcessor(create(kKindA));
    constexpr int kFrames = 512, kPackets = 40;
    std::vector<float> in(kFrames), out(kFrames);
    int received = 0;
    for (int k = 0; k < kPackets; ++k) {
        in = audio_test::sine(kFrames, 1000, 48000, 0.8f, k * kFrames);
        vqe_pcm_packet p;
        audio_test::borrowFloat(p, in.data(), nullptr, kFrames);
        p.tag = k;
        ASSERT_EQ(chain.onDataIn(p), 0);
        vqe_pcm_packet o;
        audio_test::borrowFloat(o, out.data(), nullptr, kFrames);
        ASSERT_TRUE(eventually([&] { return chain.getDataOut(o); })) << k;
        EXPECT_EQ(o.tag, k);
        for (int i = 0; i < kFrames; ++i) ASSERT_EQ(out[i], in[i] * 0.5f) << k << ":" << i;
        ++received;
    }
    EXPECT_EQ(received, kPackets);
    EXPECT_EQ(gain.log().processed.load(), kPackets);
}

TEST(AudioProcessThreaded, PacketsThatDoNotFitASlotAreRefused) {
    AudioProcess chain;
    chain.start(true);
    std::vector<float> big(1024), l(16), r(16);
    vqe_pcm_packet p;
    audio_test::borrowFloat(p, big.data(), nullptr, 1024);  // 4096 bytes
    calv_test::LogCapture log;
    EXPECT_EQ(chain.onDataIn(p), -1);
    EXPECT_EQ(log.count("does not fit"), 1) << log.text();
    audio_test::borrowFloat(p, l.data(), r.data(), 16);  // a second plane cannot travel
    EXPECT_EQ(chain.onDataIn(p), -1);
    audio_test::borrowFloat(p, l.data(), nullptr, 16);
    EXPECT_EQ(chain.onDataIn(p), 0);

    // An output without room keeps the packet for a later call.
    vqe_pcm_packet tiny;
    audio_test::borrowFloat(tiny, l.data(), nullptr, 4);
    EXPECT_TRUE(eventually([&] {
        EXPECT_FALSE(chain.getDataOut(tiny));
        return log.contains("output of 64 bytes does not fit 16");
    })) << log.text();
    vqe_pcm_packet fits;
    audio_test::borrowFloat(fits, l.data(), nullptr, 16);
    EXPECT_TRUE(eventually([&] { return chain.getDataOut(fits); }));
}

TEST(AudioProcessThreaded, StopRunsTheOperationsStillQueued) {
    auto gainLog = std::make_shared<GainLog>();
    RegisteredProcessor gain(kKindA, 1.0f, gainLog);
    AudioProcess chain;
    chain.start(true);
    auto info = create(kKindA);
    chain.addProcessor(info);
    ASSERT_TRUE(info->waitResult() || eventually([&] { return info->done; }));
    ASSERT_TRUE(gain.last);

    // Hold the worker inside a packet so the next operations stay queued.
    std::mutex m;
    std::condition_variable cv;
    bool inside = false, release = false;
    gain.last->m_hold = [&] {
        std::unique_lock<std::mutex> lock(m);
        inside = true;
        cv.notify_all();
        cv.wait(lock, [&] { return release; });
    };
    std::vector<float> l(16);
    vqe_pcm_packet p;
    audio_test::borrowFloat(p, l.data(), nullptr, 16);
    ASSERT_EQ(chain.onDataIn(p), 0);
    {
        std::unique_lock<std::mutex> lock(m);
        ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(5), [&] { return inside; }));
    }
    std::vector<std::shared_ptr<VQE::vqe_aprocess_set_param>> params;
    for (int i = 0; i < 3; ++i) {
        params.push_back(std::make_shared<VQE::vqe_aprocess_set_param>());
        params.back()->key = "gain";
        EXPECT_EQ(chain.perfProcessorOperationByType(kKindA, params.back()), 0);
    }
    for (auto& q : params) EXPECT_FALSE(q->done) << "queued behind the held packet";
    std::thread stopper([&] { chain.stop(); });
    {
        std::lock_guard<std::mutex> lock(m);
        release = true;
    }
    cv.notify_all();
    stopper.join();
    for (auto& q : params) EXPECT_TRUE(q->done);
    EXPECT_EQ(gainLog->all(), (std::vector<std::string>{"param:8", "param:8", "param:8", "release"}));
}

TEST(AudioProcessThreaded, TheCallerBlocksOnceBothRingsAreFull) {
    VQE::AProcessCoreASync core;
    core.start();
    std::vector<float> l(32, 0.25f);
    std::atomic<int> pushed{0};
    constexpr int kTotal = 2 * VQE::AProcessCoreASync::kRingSlots + 1;
    std::thread producer([&] {
        for (int i = 0; i < kTotal; ++i) {
            vqe_pcm_packet p;
            audio_test::borrowFloat(p, l.data(), nullptr, 32);
            p.tag = i;
            core.onDataIn(p);
            ++pushed;
        }
    });
    // Watchdog: the count stops at 120 input + 120 output packets.
    ASSERT_TRUE(eventually([&] { return pushed.load() >= 2 * VQE::AProcessCoreASync::kRingSlots; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(pushed.load(), 2 * VQE::AProcessCoreASync::kRingSlots) << "the 241st packet waits";

    // Taking output releases it; every packet arrives, in order.
    std::vector<float> o(32);
    int next = 0;
    while (next < kTotal) {
        vqe_pcm_packet out;
        audio_test::borrowFloat(out, o.data(), nullptr, 32);
        if (!eventually([&] { return core.getDataOut(out); })) break;
        EXPECT_EQ(out.tag, next);
        ++next;
    }
    producer.join();
    EXPECT_EQ(next, kTotal);
    core.stop();
}

TEST(AudioProcessThreaded, StopEndsAWorkerWaitingForOutputRoom) {
    AudioProcess chain;
    chain.start(true);
    std::vector<float> l(8);
    for (int i = 0; i < 130; ++i) {  // more than the output ring holds
        vqe_pcm_packet p;
        audio_test::borrowFloat(p, l.data(), nullptr, 8);
        ASSERT_EQ(chain.onDataIn(p), 0);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const auto t0 = std::chrono::steady_clock::now();
    chain.stop();
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(2));
}

// ---------------------------------------------------------------- packets and records

TEST(AudioPacket, AllocationAndClearing) {
    vqe_pcm_packet p;
    EXPECT_EQ(p.format, 1);
    EXPECT_FALSE(p.ownsData);
    ASSERT_TRUE(p.allocPkt(100, 60));
    EXPECT_EQ(p.capacity, 160);
    EXPECT_EQ(p.data1, p.data0 + 100);
    EXPECT_TRUE(p.ownsData);
    p.samples = 3;
    p.tag = 9;
    p.clearPkt();
    EXPECT_EQ(p.data0, nullptr);
    EXPECT_EQ(p.data1, nullptr);
    EXPECT_EQ(p.samples, 0);
    EXPECT_EQ(p.tag, 0);
    ASSERT_TRUE(p.allocPkt(64, 0));
    EXPECT_EQ(p.data1, nullptr);
    EXPECT_FALSE(p.allocPkt(-1, 4));

    // A borrowing packet's clear leaves the buffer and its fields alone.
    float buf[4];
    vqe_pcm_packet b;
    audio_test::borrowFloat(b, buf, nullptr, 4);
    b.clearPkt();
    EXPECT_EQ(b.data0, reinterpret_cast<uint8_t*>(buf));
    EXPECT_EQ(b.samples, 4);
}

TEST(AudioPacket, CopyRespectsTheDestinationsRoomAndPlanes) {
    float a[8] = {1, 2, 3, 4, 5, 6, 7, 8}, b[8] = {8, 7, 6, 5, 4, 3, 2, 1};
    vqe_pcm_packet from;
    audio_test::borrowFloat(from, a, b, 8);
    vqe_pcm_packet none;
    EXPECT_FALSE(VQE::AProcessCore::copyPkt(from, none)) << "no planes";

    vqe_pcm_packet slot;
    slot.allocPkt(16, 0);  // too small for 32 bytes
    EXPECT_FALSE(VQE::AProcessCore::copyPkt(from, slot));
    EXPECT_EQ(slot.samples, 0) << "untouched";

    // A destination with one plane takes plane 0 and keeps its own plane 1 state.
    vqe_pcm_packet one;
    one.allocPkt(64, 0);
    EXPECT_TRUE(VQE::AProcessCore::copyPkt(from, one));
    EXPECT_EQ(one.size0, 32);
    EXPECT_EQ(std::memcmp(one.data0, a, 32), 0);
    EXPECT_EQ(one.capacity, 64);
    EXPECT_TRUE(one.ownsData);

    // A mono source clears the destination's plane 1.
    float c[8] = {}, d[8] = {};
    vqe_pcm_packet two, mono;
    audio_test::borrowFloat(two, c, d, 8);
    audio_test::borrowFloat(mono, a, nullptr, 8);
    EXPECT_TRUE(VQE::AProcessCore::copyPkt(mono, two));
    EXPECT_EQ(two.data1, nullptr);
    EXPECT_EQ(two.size1, 0);
}

TEST(AudioRecord, WaitResultAnswersWhetherTheRecordCompleted) {
    auto never = std::make_shared<VQE::vqe_aprocess_param>();
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_FALSE(never->waitResult());
    const auto waited = std::chrono::steady_clock::now() - t0;
    EXPECT_GE(waited, std::chrono::microseconds(2300));
    EXPECT_LT(waited, std::chrono::milliseconds(500));

    auto answered = std::make_shared<VQE::vqe_aprocess_param>();
    std::thread t([&] { answered->notify(); });
    t.join();
    EXPECT_TRUE(answered->waitResult());
    EXPECT_EQ(answered->cmd, 2) << "a plain record is a flush";
}

}  // namespace
