// The Metal compute utilities of both generations on real GPU buffers: the
// bitonic sort's padded lengths and launch schedule, its results against
// std::stable_sort (keys, source positions, descending order, keys at or
// above the padding key), reversal, the device message after the
// utilities' command buffer is gone, and device creation without a
// loadable built-in library.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "foundation/tests/EngineLogCapture.h"
#include "graphics_device/RenderLib/Metal/ComputelibMetal.h"
#include "graphics_device/RenderLib/Metal/tests/MetalRendererFixture.h"
#include "platform/device/SystemLog.h"

namespace LustrinEngine {
namespace {

using Launch = BitonicSort::Launch;

class GlRendererMetalSort : public mtl_testing::MetalRendererFixture {
protected:
    void TearDown() override {
        if (m_r) {
            if (m_r->computelib()) m_r->computelib()->bitonicSort().onLaunch = nullptr;
            for (handle_DeviceBuffer_t* b : m_buffers) m_r->destroyBuffer(b);
        }
        mtl_testing::MetalRendererFixture::TearDown();
    }
    template <class T>
    handle_DeviceBuffer_t* buffer(const std::vector<T>& data) {
        handle_DeviceBuffer_t* b = m_r->createBuffer(BufferType::Uniform, BufferUsage::Dynamic,
                                                     static_cast<int>(data.size() * 4), data.data(), nullptr);
        m_buffers.push_back(b);
        return b;
    }
    handle_DeviceBuffer_t* buffer(size_t count) { return buffer(std::vector<uint32_t>(count, 0xABABABABu)); }
    template <class T>
    std::vector<T> read(handle_DeviceBuffer_t* b, size_t count) {
        std::vector<T> out(count);
        std::memcpy(out.data(), m_r->mapBuffer(b), count * 4);
        return out;
    }
    // Sorts with utilities of their own queue (finished when they go) and
    // returns the keys and indices; launches are recorded.
    template <class T>
    std::pair<std::vector<T>, std::vector<uint32_t>> sort(const std::vector<T>& keys, bool descending,
                                                          std::vector<Launch>* launches = nullptr) {
        handle_DeviceBuffer_t* in = buffer(keys);
        handle_DeviceBuffer_t* outKeys = buffer(keys.size());
        handle_DeviceBuffer_t* outIndices = buffer(keys.size());
        {
            std::unique_ptr<ComputeUtils> utils = m_r->getUtilsInternal(nullptr);
            EXPECT_NE(utils, nullptr);
            if (!utils) return {};
            m_r->computelib()->bitonicSort().onLaunch = [launches](const Launch& l) {
                if (launches) launches->push_back(l);
            };
            const auto count = static_cast<unsigned>(keys.size());
            if (std::is_same_v<T, float>)
                utils->bitonicSortF32(in, count, outKeys, outIndices, descending);
            else
                utils->bitonicSortU32(in, count, outKeys, outIndices, descending);
        }
        return {read<T>(outKeys, keys.size()), read<uint32_t>(outIndices, keys.size())};
    }
    // The stable order of the keys: positions by ascending key, ties in source order.
    template <class T>
    static std::vector<uint32_t> stableOrder(const std::vector<T>& keys) {
        std::vector<uint32_t> order(keys.size());
        std::iota(order.begin(), order.end(), 0u);
        std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return keys[a] < keys[b]; });
        return order;
    }
    std::vector<handle_DeviceBuffer_t*> m_buffers;
};

TEST_P(GlRendererMetalSort, PaddedLengths) {
    const std::pair<uint32_t, uint32_t> cases[] = {{0, 1024}, {5, 1024},      {1024, 1024},   {1025, 2048},
                                                   {2048, 2048}, {3000, 4096}, {100000, 131072}};
    for (auto [count, length] : cases) EXPECT_EQ(BitonicSort::outputLength(count), length) << count;
}

// Launches: kernel, threadgroups, threads, then the numeric arguments
// (count for the shared sort; length, size and stride for the merges).
TEST_P(GlRendererMetalSort, LaunchScheduleAndResultForEachPaddedLength) {
    struct Case {
        uint32_t count;
        std::vector<Launch> launches;
    };
    const Case cases[] = {
        {5, {{"bitonicSortSharedF32", 1, 512, {5}}}},
        {2048,
         {{"bitonicSortSharedF32", 2, 512, {2048}},
          {"bitonicMergeGlobalF32", 4, 256, {2048, 2048, 1024}},
          {"bitonicMergeSharedF32", 2, 512, {2048, 2048}}}},
        {3000,
         {{"bitonicSortSharedF32", 4, 512, {3000}},
          {"bitonicMergeGlobalF32", 8, 256, {4096, 2048, 1024}},
          {"bitonicMergeSharedF32", 4, 512, {4096, 2048}},
          {"bitonicMergeGlobalF32", 8, 256, {4096, 4096, 2048}},
          {"bitonicMergeGlobalF32", 8, 256, {4096, 4096, 1024}},
          {"bitonicMergeSharedF32", 4, 512, {4096, 4096}}}},
    };
    std::mt19937 random(7);
    std::uniform_real_distribution<float> value(-1000.0f, 1000.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        std::vector<float> keys(c.count);
        for (float& k : keys) k = value(random);
        std::vector<Launch> launches;
        auto [sorted, indices] = sort(keys, false, &launches);
        ASSERT_EQ(launches.size(), c.launches.size());
        for (size_t i = 0; i < launches.size(); ++i) {
            EXPECT_EQ(launches[i].kernel, c.launches[i].kernel) << i;
            EXPECT_EQ(launches[i].threadgroups, c.launches[i].threadgroups) << i;
            EXPECT_EQ(launches[i].threadsPerThreadgroup, c.launches[i].threadsPerThreadgroup) << i;
            EXPECT_EQ(launches[i].numbers, c.launches[i].numbers) << i;
        }
        const std::vector<uint32_t> order = stableOrder(keys);
        EXPECT_EQ(indices, order);
        for (size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(sorted[i], keys[order[i]]) << i;
    }
}

TEST_P(GlRendererMetalSort, ThreeFloatsAscendingAndDescending) {
    const std::vector<float> keys = {3.0f, 1.0f, 2.0f};
    auto up = sort(keys, false);
    EXPECT_EQ(up.first, (std::vector<float>{1.0f, 2.0f, 3.0f}));
    EXPECT_EQ(up.second, (std::vector<uint32_t>{1, 2, 0}));
    std::vector<Launch> launches;
    auto down = sort(keys, true, &launches);
    EXPECT_EQ(down.first, (std::vector<float>{3.0f, 2.0f, 1.0f}));
    EXPECT_EQ(down.second, (std::vector<uint32_t>{0, 2, 1}));
    // Keys and indices are each reversed by one threadgroup of one thread.
    ASSERT_EQ(launches.size(), 3u);
    EXPECT_EQ(launches[1].kernel, "reverse32");
    EXPECT_EQ(launches[1].threadgroups, 1u);
    EXPECT_EQ(launches[1].numbers, (std::vector<uint32_t>{3}));
}

TEST_P(GlRendererMetalSort, ReversingFiveWordsLaunchesTwoThreadgroupsAndKeepsTheMiddle) {
    handle_DeviceBuffer_t* b = buffer(std::vector<uint32_t>{1, 2, 3, 4, 5});
    std::vector<Launch> launches;
    {
        std::unique_ptr<ComputeUtils> utils = m_r->getUtilsInternal(nullptr);
        auto* metal = dynamic_cast<UtilsMetal*>(utils.get());
        ASSERT_NE(metal, nullptr);
        m_r->computelib()->bitonicSort().onLaunch = [&](const Launch& l) { launches.push_back(l); };
        m_r->computelib()->bitonicSort().reverse(metal->commandBuffer(), MTL::toBuffer(b)->m_buffer.get(), 5);
    }
    ASSERT_EQ(launches.size(), 1u);
    EXPECT_EQ(launches[0].threadgroups, 2u);
    EXPECT_EQ(launches[0].threadsPerThreadgroup, 1u);
    EXPECT_EQ(read<uint32_t>(b, 5), (std::vector<uint32_t>{5, 4, 3, 2, 1}));
}

// Keys at or above the padding key (0xFFFFFFFF, floats at or above
// 1.9375 × 2^127, +∞) still sort before every padding entry: all positions
// come back below the count, equal keys in source order.
TEST_P(GlRendererMetalSort, KeysAtOrAboveThePaddingKeyKeepPositionsBelowTheCount) {
    const std::vector<uint32_t> u = {0xFFFFFFFFu, 3u, 0xFFFFFFFFu, 0u, 0xFFFFFFFEu};
    auto [uk, ui] = sort(u, false);
    EXPECT_EQ(uk, (std::vector<uint32_t>{0u, 3u, 0xFFFFFFFEu, 0xFFFFFFFFu, 0xFFFFFFFFu}));
    EXPECT_EQ(ui, (std::vector<uint32_t>{3, 1, 4, 0, 2}));
    const float inf = std::numeric_limits<float>::infinity();
    const float filler = std::ldexp(1.9375f, 127);
    const std::vector<float> f = {inf, -1.0f, filler, std::numeric_limits<float>::max(), -inf};
    auto [fk, fi] = sort(f, false);
    EXPECT_EQ(fi, (std::vector<uint32_t>{4, 1, 2, 3, 0}));
    EXPECT_EQ(fk, (std::vector<float>{-inf, -1.0f, filler, std::numeric_limits<float>::max(), inf}));
}

TEST_P(GlRendererMetalSort, WithoutSortedKeysNothingIsLaunched) {
    handle_DeviceBuffer_t* in = buffer(std::vector<uint32_t>{3, 1, 2});
    handle_DeviceBuffer_t* indices = buffer(3);
    std::vector<Launch> launches;
    {
        std::unique_ptr<ComputeUtils> utils = m_r->getUtilsInternal(nullptr);
        m_r->computelib()->bitonicSort().onLaunch = [&](const Launch& l) { launches.push_back(l); };
        utils->bitonicSortU32(in, 3, nullptr, indices, false);
    }
    EXPECT_TRUE(launches.empty());
    EXPECT_EQ(read<uint32_t>(indices, 3), (std::vector<uint32_t>(3, 0xABABABABu)));
}

TEST_P(GlRendererMetalSort, BuffersTooSmallForTheCountAreRefused) {
    handle_DeviceBuffer_t* in = buffer(std::vector<uint32_t>{3, 1, 2});
    handle_DeviceBuffer_t* out = buffer(3);
    calv_testing::EngineLogCapture log;
    std::vector<Launch> launches;
    {
        std::unique_ptr<ComputeUtils> utils = m_r->getUtilsInternal(nullptr);
        m_r->computelib()->bitonicSort().onLaunch = [&](const Launch& l) { launches.push_back(l); };
        utils->bitonicSortU32(in, 100, out, nullptr, false);
    }
    EXPECT_TRUE(launches.empty());
    EXPECT_EQ(log.count("do not fit the buffers given"), 1);
}

TEST_P(GlRendererMetalSort, AfterWaitUntilCompletedASortLogsTheDeviceMessage) {
    handle_DeviceBuffer_t* in = buffer(std::vector<uint32_t>{3, 1, 2});
    handle_DeviceBuffer_t* out = buffer(3);
    std::mutex mutex;
    std::vector<std::string> lines;
    auto previous = platform::setSystemLogSink([&](const std::string& line) {
        std::lock_guard<std::mutex> lock(mutex);
        lines.push_back(line);
    });
    handle_DeviceSequence_t* seq = m_r->createSequence();
    m_r->beginSequence(seq, false);
    {
        std::unique_ptr<ComputeUtils> utils = m_r->getUtilsInternal(seq);
        ASSERT_NE(dynamic_cast<UtilsMetal*>(utils.get()), nullptr);
        EXPECT_EQ(dynamic_cast<UtilsMetalImmediate*>(utils.get()), nullptr);
        utils->bitonicSortU32(in, 3, out, nullptr, false);
        utils->waitUntilCompleted();
        EXPECT_EQ(read<uint32_t>(out, 3), (std::vector<uint32_t>{1, 2, 3}));
        EXPECT_TRUE(lines.empty());
        utils->bitonicSortU32(in, 3, out, nullptr, true);
    }
    platform::setSystemLogSink(previous);
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "Imcompatible type of MTLDevice between MTLCommandBuffer and MTLComputePipeline!"}));
    m_r->destroySequence(seq);
}

TEST_P(GlRendererMetalSort, HundredThousandRandomKeysMatchStableSort) {
    std::mt19937 random(20261217);
    std::vector<uint32_t> u(100000);
    // A narrow range, so equal keys are common and their order is checked.
    std::uniform_int_distribution<uint32_t> narrow(0, 5000);
    for (uint32_t& k : u) k = narrow(random);
    auto [uk, ui] = sort(u, false);
    EXPECT_EQ(ui, stableOrder(u));
    std::vector<float> f(100000);
    std::normal_distribution<float> normal(0.0f, 100.0f);
    for (float& k : f) k = normal(random);
    auto [fk, fi] = sort(f, false);
    const std::vector<uint32_t> order = stableOrder(f);
    EXPECT_EQ(fi, order);
    bool keysMatch = true;
    for (size_t i = 0; i < f.size(); ++i) keysMatch = keysMatch && fk[i] == f[order[i]];
    EXPECT_TRUE(keysMatch);
}

TEST_P(GlRendererMetalSort, TheBuiltinPipelineHoldsEveryFunctionOfTheLibrary) {
    BuiltinPipeline* p = m_r->builtinPipeline();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->device(), m_r->device());
    for (const auto* state : {&p->bitonicSortSharedF32, &p->bitonicMergeGlobalF32, &p->bitonicMergeSharedF32,
                              &p->bitonicSortSharedU32, &p->bitonicMergeGlobalU32, &p->bitonicMergeSharedU32,
                              &p->reverse32, &p->convertYuvToRgb})
        EXPECT_TRUE(*state);
    for (const auto* function : {&p->blitVertex, &p->blitFragment, &p->convertTriangleFanU16IndexVertex,
                                 &p->convertTriangleFanU32IndexVertex})
        EXPECT_TRUE(*function);
    EXPECT_FALSE(p->setValueForKey("noSuchFunction", nullptr));
}

// A library that does not inflate whole gives no pipeline, and no device.
TEST_P(GlRendererMetalSort, DeviceCreationFailsWithoutALoadableBuiltinLibrary) {
    const std::vector<uint8_t> whole(BuiltinShader_metallib_gz, BuiltinShader_metallib_gz + BuiltinShader_metallib_gz_len);
    std::vector<uint8_t> corrupt = whole;
    corrupt[corrupt.size() / 2] ^= 0x5A;
    const std::vector<uint8_t> cases[] = {{}, std::vector<uint8_t>(whole.begin(), whole.begin() + 10),
                                          std::vector<uint8_t>(whole.begin(), whole.end() - 5), corrupt};
    for (const std::vector<uint8_t>& bytes : cases) {
        SCOPED_TRACE(bytes.size());
        EXPECT_EQ(BuiltinPipeline::initWithCompressed(m_r->device(), bytes.data(), bytes.size()), nullptr);
    }
    calv_testing::EngineLogCapture log;
    setBuiltinLibraryForTesting(whole.data(), whole.size() - 5);
    GPDeviceImpl* none = GPDeviceImpl::createDevice(RendererType::Metal, 0);
    setBuiltinLibraryForTesting(nullptr, 0);
    EXPECT_EQ(none, nullptr);
    delete none;
    EXPECT_EQ(log.count("Create BuiltinPipeline Failed!"), 1);
}

INSTANTIATE_TEST_SUITE_P(GlBothGenerations, GlRendererMetalSort, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Current" : "Legacy"; });

}  // namespace
}  // namespace LustrinEngine
