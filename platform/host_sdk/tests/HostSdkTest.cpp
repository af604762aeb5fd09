#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <thread>
#include <vector>

#include "platform/host_sdk/HostSdk.h"
#include "platform/host_sdk/PixelConvert.h"
#include "platform/host_sdk/TestHost.h"

using namespace tavro;

namespace {

class Counted : public RefCountInterface {
public:
    explicit Counted(int* destroyed) : m_destroyed(destroyed) {}
    ~Counted() override { ++*m_destroyed; }

private:
    int* m_destroyed;
};

TEST(HostRefCount, RefptrAddsOnCopyAndTheLastReleaseDeletes) {
    int destroyed = 0;
    auto* raw = new RefCountedObject<Counted>(&destroyed);
    EXPECT_EQ(raw->refCount(), 0);
    {
        tavro_refptr<Counted> a(raw);
        EXPECT_TRUE(raw->HasOneRef());
        tavro_refptr<Counted> b = a;
        EXPECT_EQ(raw->refCount(), 2);
        tavro_refptr<Counted> c = std::move(b);
        EXPECT_EQ(raw->refCount(), 2);
        EXPECT_FALSE(b);
        a.reset();
        EXPECT_TRUE(raw->HasOneRef());
        EXPECT_EQ(destroyed, 0);
    }
    EXPECT_EQ(destroyed, 1);
}

TEST(HostRefCount, ReleaseAnswersWhetherReferencesRemain) {
    int destroyed = 0;
    auto* raw = new RefCountedObject<Counted>(&destroyed);
    raw->AddRef();
    raw->AddRef();
    EXPECT_TRUE(raw->Release());
    EXPECT_FALSE(raw->Release());
    EXPECT_EQ(destroyed, 1);
}

TEST(HostRefCount, CountsAreExactUnderConcurrentCopies) {
    int destroyed = 0;
    tavro_refptr<Counted> shared(new RefCountedObject<Counted>(&destroyed));
    const int64_t aliveBefore = refCountedObjectsAlive().load();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([shared] {
            for (int i = 0; i < 10000; ++i) tavro_refptr<Counted> copy = shared;
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_TRUE(static_cast<RefCountedObject<Counted>*>(shared.get())->HasOneRef());
    shared.reset();
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(refCountedObjectsAlive().load(), aliveBefore - 1);
}

// A registration function of a provider announced by this test.
int g_registrations = 0;
void registerTestProvider() {
    ++g_registrations;
    rtc::declareProviderVersion("HostSdkTestProvider", {2, 3, 4});
    if (rtc::IExtensionControl* control = rtc::getTavroExtensionControl()) {
        control->log(rtc::LOG_LEVEL_INFO, "hello");
    }
}

TEST(HostTestHost, RunsAnnouncedRegistrationWithAndWithoutControl) {
    ASSERT_EQ(rtc::registerProviderEntry("HostSdkTestProvider", &registerTestProvider), 0);
    EXPECT_EQ(rtc::registerProviderEntry("HostSdkTestProvider", &registerTestProvider), -1)
        << "one entry per provider name";
    EXPECT_EQ(rtc::registerProviderEntry(nullptr, &registerTestProvider), -1);

    for (bool withControl : {true, false}) {
        SCOPED_TRACE(withControl);
        testhost::TestHost host(withControl);
        g_registrations = 0;
        EXPECT_GE(host.loadProviders(), 1);
        EXPECT_EQ(g_registrations, 1);
        rtc::ProviderVersion v;
        ASSERT_TRUE(host.declaredVersion("HostSdkTestProvider", v));
        EXPECT_EQ(v.major, 2);
        EXPECT_EQ(v.minor, 3);
        EXPECT_EQ(v.micro, 4);
        EXPECT_EQ(host.logLines().size(), withControl ? 1u : 0u);
    }
    EXPECT_EQ(testhost::TestHost::installed(), nullptr);
    EXPECT_EQ(rtc::getTavroExtensionControl(), nullptr) << "no host installed";
}

TEST(HostTestHost, FactoryCopiesTheRecordsPixelsAndRecordsItsArguments) {
    tavro_refptr<testhost::TestFilterControl> control(new RefCountedObject<testhost::TestFilterControl>());
    std::vector<uint8_t> pixels(media::i420Size(4, 2));
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 7);
    auto input = testhost::TestFrame::makeI420(4, 2, pixels);
    rtc::VideoFrameData data;
    ASSERT_EQ(input->getVideoFrameData(data), 0);
    EXPECT_EQ(data.width, 4);
    EXPECT_EQ(data.height, 2);
    EXPECT_EQ(data.pixels.size, 12);

    auto factory = control->getVideoFrameFactory();
    auto made = factory->createVideoFrame(data, 0, 0);
    ASSERT_TRUE(made);
    rtc::VideoFrameData out;
    made->getVideoFrameData(out);
    ASSERT_NE(out.pixels.data, data.pixels.data) << "the new frame owns a copy";
    EXPECT_EQ(std::vector<uint8_t>(out.pixels.data, out.pixels.data + 12), pixels);
    EXPECT_EQ(control->factory().calls(), 1);

    data.pixels.size = 5;  // smaller than the frame: refused, not over-read
    EXPECT_FALSE(factory->createVideoFrame(data, 0, 0));
    EXPECT_EQ(control->deliverVideoFrame(made), 0);
    EXPECT_EQ(control->delivered().size(), 1u);
}

TEST(HostPixelConvert, SizesRefuseNonPositiveAndOverflowingFrames) {
    EXPECT_EQ(media::i420Size(4, 2), 12u);
    EXPECT_EQ(media::i420Size(3, 3), 9u + 2 * 4u);
    EXPECT_EQ(media::i420Size(0, 2), 0u);
    EXPECT_EQ(media::i420Size(-4, 2), 0u);
    EXPECT_EQ(media::rgbaSize(std::numeric_limits<int>::max(), 2), 0u);
    EXPECT_EQ(media::rgbaSize(65536, 65536), 0u);
    std::vector<uint8_t> buffer(16);
    EXPECT_FALSE(media::i420ToRgba(buffer.data(), 0, 4, buffer.data()));
}

TEST(HostPixelConvert, RoundTripKeepsFlatColoursAndOddSizes) {
    struct Case {
        int w, h;
        uint8_t r, g, b;
    } cases[] = {{8, 4, 200, 30, 90}, {5, 3, 10, 240, 120}, {1, 1, 128, 128, 128}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        std::vector<uint8_t> rgba(media::rgbaSize(c.w, c.h));
        for (size_t i = 0; i < rgba.size(); i += 4) {
            rgba[i] = c.r;
            rgba[i + 1] = c.g;
            rgba[i + 2] = c.b;
            rgba[i + 3] = 255;
        }
        std::vector<uint8_t> yuv(media::i420Size(c.w, c.h));
        ASSERT_TRUE(media::rgbaToI420(rgba.data(), c.w, c.h, yuv.data()));
        std::vector<uint8_t> back(rgba.size());
        ASSERT_TRUE(media::i420ToRgba(yuv.data(), c.w, c.h, back.data()));
        for (size_t i = 0; i < rgba.size(); ++i) {
            ASSERT_NEAR(back[i], rgba[i], 3) << "byte " << i;
        }
    }
}

}  // namespace
