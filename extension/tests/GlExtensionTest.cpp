// Filter life cycle and frame path on a real EGL context: start makes an
// OpenGL ES 3 context current on the calling thread, as the engine needs.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <thread>

#include "extension/ExtensionErrors.h"
#include "extension/ExtensionVideoFilter.h"
#include "extension/GHExtensionDelegate.h"
#include "extension/GHExtensionProvider.h"
#include "extension/tests/FakeEngine.h"
#include "platform/gl/GLContext.h"
#include "platform/host_sdk/PixelConvert.h"
#include "platform/host_sdk/TestHost.h"

using namespace tavro;
using namespace tavro::rtc;
using namespace tavro::rtc::extension;
using extension_test::EngineCall;
using testhost::TestFilterControl;
using testhost::TestFrame;

namespace {

class GlExtensionTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!platform::glAvailable()) GTEST_SKIP() << "no EGL display on this machine";
        provider->setExtensionControl(&host);
        int count = 0;
        IExtensionProvider::ExtensionMetaInfo list[IExtensionProvider::kMaxExtensions];
        provider->enumerateExtensions(list, count);
        filter = provider->createVideoFilter("Effect");
    }
    void TearDown() override {
        if (filter) filter->stop();
        filter.reset();
        platform::GLContext::setCurrent(nullptr);
    }

    GHExtensionDelegate* delegate() const {
        return static_cast<GHExtensionDelegate*>(dynamic_cast<ExtensionVideoFilter*>(filter.get())->GetDelegate());
    }
    int sendInit() {
        const char* value = R"({"strModelDir": "/models", "deviceName": "test"})";
        return filter->setProperty("vqe_effect_ai_init", value, std::strlen(value) + 1);
    }
    // An I420 frame with a gradient, so conversions are checked on real content.
    static tavro_refptr<TestFrame> gradientFrame(int w, int h) {
        std::vector<uint8_t> rgba(media::rgbaSize(w, h));
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                uint8_t* p = &rgba[(static_cast<size_t>(y) * w + x) * 4];
                p[0] = static_cast<uint8_t>(x * 255 / w);
                p[1] = static_cast<uint8_t>(y * 255 / h);
                p[2] = 90;
                p[3] = 255;
            }
        }
        std::vector<uint8_t> yuv(media::i420Size(w, h));
        media::rgbaToI420(rgba.data(), w, h, yuv.data());
        return TestFrame::makeI420(w, h, yuv);
    }
    // What the filter should hand back: I420 → RGBA → (engine) → I420.
    static std::vector<uint8_t> expectedOutput(const std::vector<uint8_t>& yuv, int w, int h, bool inverted) {
        std::vector<uint8_t> rgba(media::rgbaSize(w, h));
        media::i420ToRgba(yuv.data(), w, h, rgba.data());
        if (inverted) {
            for (size_t i = 0; i < rgba.size(); i += 4) {
                for (int c = 0; c < 3; ++c) rgba[i + c] = 255 - rgba[i + c];
            }
        }
        std::vector<uint8_t> back(yuv.size());
        media::rgbaToI420(rgba.data(), w, h, back.data());
        return back;
    }
    static std::vector<uint8_t> pixelsOf(const tavro_refptr<IVideoFrame>& frame) {
        VideoFrameData data;
        frame->getVideoFrameData(data);
        return std::vector<uint8_t>(data.pixels.data, data.pixels.data + data.pixels.size);
    }

    extension_test::ScopedFakeEngine fake;
    testhost::TestHost host{true};
    tavro_refptr<GHExtensionProvider> provider{new RefCountedObject<GHExtensionProvider>()};
    tavro_refptr<IExtensionVideoFilter> filter;
    tavro_refptr<RefCountedObject<TestFilterControl>> control{new RefCountedObject<TestFilterControl>()};
};

// ---- life cycle -------------------------------------------------------------

TEST_F(GlExtensionTest, StartMakesAnEs3ContextCurrentAndCreatesOneHandle) {
    ASSERT_EQ(filter->start(control), 0);
    platform::GLContext* current = platform::GLContext::current();
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->api(), platform::GLApi::ES3);

    const auto calls = fake.engine.calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].name, "vqe_effect_ai_create");
    EXPECT_TRUE(calls[0].glCurrent) << "the engine is created inside its context";
    EXPECT_EQ(calls[0].glApi, 3);
    EXPECT_EQ(calls[1].name, "vqe_effect_ai_use_pipeline_processor");
    EXPECT_EQ(calls[1].args, (std::vector<std::string>{std::to_string(delegate()->handle()), "0"}));
    EXPECT_NE(delegate()->handle(), 0);
    EXPECT_EQ(host.logLines().at(0).text, "vqe_effect_ai_create ret: 0");
    EXPECT_EQ(host.logLines().at(1).text, "vqe_effect_ai_use_pipeline_processor ret: 0");
}

TEST_F(GlExtensionTest, StopDestroysTheHandleInsideItsContextThenReleasesTheContext) {
    ASSERT_EQ(filter->start(control), 0);
    const EffectHandle handle = delegate()->handle();
    fake.engine.clearCalls();
    EXPECT_EQ(filter->stop(), 0);
    const auto calls = fake.engine.calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].name, "vqe_effect_ai_destroy");
    EXPECT_EQ(calls[0].args[0], std::to_string(handle));
    EXPECT_TRUE(calls[0].glCurrent);
    EXPECT_EQ(platform::GLContext::current(), nullptr);
    EXPECT_EQ(delegate()->handle(), 0);
    EXPECT_EQ(fake.engine.liveHandles(), 0);
    EXPECT_EQ(filter->stop(), 0);
    EXPECT_EQ(fake.engine.calls().size(), 1u) << "a second stop destroys nothing";
}

TEST_F(GlExtensionTest, StopThenStartGivesAFreshHandleThatAcceptsInitAgain) {
    ASSERT_EQ(filter->start(control), 0);
    const EffectHandle first = delegate()->handle();
    ASSERT_EQ(sendInit(), 0);
    EXPECT_EQ(sendInit(), kExtAlreadyInitialised);
    filter->stop();
    ASSERT_EQ(filter->start(control), 0);
    EXPECT_NE(delegate()->handle(), first);
    EXPECT_FALSE(delegate()->isInitialised());
    EXPECT_EQ(sendInit(), 0);
    EXPECT_EQ(fake.engine.liveHandles(), 1);
}

TEST_F(GlExtensionTest, StartTwiceDestroysTheOldHandleInsteadOfLeakingIt) {
    ASSERT_EQ(filter->start(control), 0);
    const EffectHandle first = delegate()->handle();
    ASSERT_EQ(sendInit(), 0);
    ASSERT_EQ(filter->start(control), 0);
    EXPECT_EQ(fake.engine.liveHandles(), 1);
    EXPECT_NE(delegate()->handle(), first);
    EXPECT_FALSE(delegate()->isInitialised());
    bool destroyedInContext = false;
    for (const EngineCall& c : fake.engine.calls()) {
        if (c.name == "vqe_effect_ai_destroy" && c.args[0] == std::to_string(first)) destroyedInContext = c.glCurrent;
    }
    EXPECT_TRUE(destroyedInContext);
}

TEST_F(GlExtensionTest, ReleasingAStartedFilterDestroysItsHandleAndReleasesItsControl) {
    const int64_t aliveBefore = refCountedObjectsAlive().load();
    ASSERT_EQ(filter->start(control), 0);
    filter.reset();
    EXPECT_EQ(fake.engine.liveHandles(), 0);
    EXPECT_TRUE(control->HasOneRef()) << "only this test's reference is left";
    EXPECT_EQ(refCountedObjectsAlive().load(), aliveBefore - 1) << "the filter is gone";
}

TEST_F(GlExtensionTest, TheFilterKeepsOneReferenceToItsControl) {
    ASSERT_EQ(filter->start(control), 0);
    EXPECT_EQ(control->refCount(), 2);
    ASSERT_EQ(filter->start(control), 0);
    EXPECT_EQ(control->refCount(), 2) << "the same control twice keeps one reference";
    tavro_refptr<RefCountedObject<TestFilterControl>> other(new RefCountedObject<TestFilterControl>());
    ASSERT_EQ(filter->start(other), 0);
    EXPECT_EQ(control->refCount(), 1) << "a new control releases the old one";
    EXPECT_EQ(other->refCount(), 2);
    filter->stop();
    EXPECT_EQ(other->refCount(), 2) << "stop keeps the control stored";
}

TEST_F(GlExtensionTest, AFailedCreateIsReportedByStart) {
    fake.engine.setResult("vqe_effect_ai_create", -5);
    EXPECT_EQ(filter->start(control), kExtEngineCallFailed);
    EXPECT_EQ(delegate()->handle(), 0);
    EXPECT_EQ(host.logLines().at(0).text, "vqe_effect_ai_create ret: -5");
}

// ---- frames -----------------------------------------------------------------

TEST_F(GlExtensionTest, ADisabledFilterAnswersOneAndLeavesTheOutputAlone) {
    ASSERT_EQ(filter->start(control), 0);
    ASSERT_EQ(sendInit(), 0);
    filter->setEnabled(false);
    fake.engine.clearCalls();
    auto in = gradientFrame(16, 8);
    const auto before = in->pixels();
    tavro_refptr<IVideoFrame> sentinel = TestFrame::makeI420(2, 2);
    tavro_refptr<IVideoFrame> out = sentinel;
    EXPECT_EQ(filter->adaptVideoFrame(in, out), kExtFrameNotProcessed);
    EXPECT_EQ(out.get(), sentinel.get());
    EXPECT_EQ(in->pixels(), before);
    EXPECT_TRUE(fake.engine.calls().empty());
    EXPECT_EQ(control->factory().calls(), 0);
}

TEST_F(GlExtensionTest, BeforeInitAFrameMakesOnlyTheRoundTrip) {
    ASSERT_EQ(filter->start(control), 0);
    fake.engine.clearCalls();
    auto in = gradientFrame(16, 8);
    const auto input = in->pixels();
    tavro_refptr<IVideoFrame> out;
    ASSERT_EQ(filter->adaptVideoFrame(in, out), 0);
    ASSERT_TRUE(out);
    EXPECT_EQ(pixelsOf(out), expectedOutput(input, 16, 8, false));
    EXPECT_EQ(fake.engine.names(), (std::vector<std::string>{"cvt_yuv2rgba", "cvt_rgba2yuv"}));
    EXPECT_EQ(control->factory().arguments(), (std::vector<std::pair<int, int>>{{0, 0}}));
}

TEST_F(GlExtensionTest, AfterInitTheEngineDetectsThenRendersInPlaceWithOneTimestamp) {
    ASSERT_EQ(filter->start(control), 0);
    ASSERT_EQ(sendInit(), 0);
    const std::string handle = std::to_string(delegate()->handle());
    fake.engine.clearCalls();
    auto in = gradientFrame(16, 8);
    const auto input = in->pixels();
    tavro_refptr<IVideoFrame> out;

    auto nowMs = [] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::system_clock::now().time_since_epoch())
            .count();
    };
    const double before = static_cast<double>(nowMs());
    ASSERT_EQ(filter->adaptVideoFrame(in, out), 0);
    const double after = static_cast<double>(nowMs());

    const auto calls = fake.engine.calls();
    ASSERT_EQ(fake.engine.names(),
              (std::vector<std::string>{"cvt_yuv2rgba", "vqe_effect_ai_set_width_height",
                                        "vqe_effect_ai_algorithm_buffer", "vqe_effect_ai_process_buffer",
                                        "cvt_rgba2yuv"}));
    EXPECT_EQ(calls[0].args, (std::vector<std::string>{"5", "16", "8", "16", "8", "0", "no-mirror"}));
    EXPECT_EQ(calls[1].args, (std::vector<std::string>{handle, "16", "8"}));
    EXPECT_EQ(calls[2].args, (std::vector<std::string>{handle, "0", "16", "8", "64"}));
    EXPECT_EQ(calls[3].args, (std::vector<std::string>{handle, "0", "16", "8", "64", "0"}));
    EXPECT_EQ(calls[4].args, (std::vector<std::string>{"5", "16", "8"}));
    const void* rgba = calls[0].pixelsOut;
    EXPECT_EQ(calls[2].pixelsIn, rgba);
    EXPECT_EQ(calls[3].pixelsIn, rgba);
    EXPECT_EQ(calls[3].pixelsOut, rgba) << "rendered in place";
    EXPECT_EQ(calls[4].pixelsIn, rgba);
    EXPECT_EQ(calls[2].timestamp, calls[3].timestamp);
    EXPECT_GE(calls[2].timestamp, before);
    EXPECT_LE(calls[2].timestamp, after);
    EXPECT_EQ(calls[2].timestamp, static_cast<double>(static_cast<int64_t>(calls[2].timestamp)))
        << "whole milliseconds";
    EXPECT_EQ(pixelsOf(out), expectedOutput(input, 16, 8, true));
}

TEST_F(GlExtensionTest, FailedEngineCallsAreLoggedAndTheFrameStillComesBack) {
    ASSERT_EQ(filter->start(control), 0);
    ASSERT_EQ(sendInit(), 0);
    fake.engine.setResult("vqe_effect_ai_algorithm_buffer", -5);
    fake.engine.setResult("vqe_effect_ai_set_width_height", -6);
    host.clearLog();
    auto in = gradientFrame(8, 4);
    tavro_refptr<IVideoFrame> out;
    EXPECT_EQ(filter->adaptVideoFrame(in, out), 0);
    const auto lines = host.logLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, "vqe_effect_ai_set_width_height ret: -6");
    EXPECT_EQ(lines[1].text, "vqe_effect_ai_algorithm_buffer ret: -5");
    EXPECT_EQ(lines[1].level, LOG_LEVEL_ERROR);
    EXPECT_EQ(fake.engine.names().back(), "cvt_rgba2yuv");
}

TEST_F(GlExtensionTest, ALargerFrameGrowsTheWorkingBuffer) {
    ASSERT_EQ(filter->start(control), 0);
    ASSERT_EQ(sendInit(), 0);
    for (auto size : {std::pair<int, int>{16, 8}, {64, 48}, {8, 4}}) {
        SCOPED_TRACE(std::to_string(size.first) + "x" + std::to_string(size.second));
        auto in = gradientFrame(size.first, size.second);
        const auto input = in->pixels();
        tavro_refptr<IVideoFrame> out;
        ASSERT_EQ(filter->adaptVideoFrame(in, out), 0);
        EXPECT_EQ(pixelsOf(out), expectedOutput(input, size.first, size.second, true));
    }
    EXPECT_EQ(delegate()->workingBufferSize(), 64u * 48u * 4u) << "kept at its largest";
}

TEST_F(GlExtensionTest, FramesWithBadSizesAreRefusedUntouched) {
    ASSERT_EQ(filter->start(control), 0);
    fake.engine.clearCalls();
    struct Bad {
        int w, h;
        size_t bytes;
    } cases[] = {{0, 8, 16}, {-16, 8, 192}, {16, -8, 192}, {16, 8, 100} /* fewer bytes than I420 needs */,
                 {1 << 16, 1 << 16, 16} /* size overflows */};
    for (const Bad& b : cases) {
        SCOPED_TRACE(std::to_string(b.w) + "x" + std::to_string(b.h));
        tavro_refptr<IVideoFrame> in(
            new RefCountedObject<TestFrame>(b.w, b.h, std::vector<uint8_t>(b.bytes, 77)));
        tavro_refptr<IVideoFrame> out;
        EXPECT_EQ(filter->adaptVideoFrame(in, out), kExtFrameNotProcessed);
        EXPECT_FALSE(out);
        EXPECT_EQ(pixelsOf(in), std::vector<uint8_t>(b.bytes, 77));
    }
    EXPECT_TRUE(fake.engine.calls().empty());
}

TEST_F(GlExtensionTest, PendVideoFrameIsNotThisFiltersMode) {
    ASSERT_EQ(filter->start(control), 0);
    auto in = gradientFrame(8, 4);
    EXPECT_EQ(filter->pendVideoFrame(in), kExtFrameNotProcessed);
    EXPECT_TRUE(control->delivered().empty());
}

// Properties arrive on the app's thread while frames run on the video thread:
// no command may land between the engine calls of one frame.
TEST_F(GlExtensionTest, PropertiesFromAnotherThreadNeverInterleaveWithAFrame) {
    ASSERT_EQ(filter->start(control), 0);
    ASSERT_EQ(sendInit(), 0);
    fake.engine.clearCalls();

    std::mutex m;
    std::condition_variable cv;
    bool go = false;
    std::atomic<bool> framesDone{false};
    std::atomic<int> badAnswers{0};
    std::thread app([&] {
        {
            std::unique_lock<std::mutex> lock(m);
            cv.wait(lock, [&] { return go; });
        }
        const char* intensity = R"({"fIntensity": 0.5})";
        const char* orientation = R"({"orientation": 90})";
        while (!framesDone.load()) {
            if (filter->setProperty("vqe_effect_ai_set_intensity", intensity, std::strlen(intensity) + 1) != 0)
                ++badAnswers;
            if (filter->setProperty("vqe_effect_ai_set_orientation", orientation, std::strlen(orientation) + 1) != 0)
                ++badAnswers;
            char buffer[4];
            filter->getProperty("x", buffer, sizeof buffer);
            filter->setEnabled(true);
        }
    });
    {
        std::lock_guard<std::mutex> lock(m);
        go = true;
    }
    cv.notify_all();
    int processed = 0;
    for (int i = 0; i < 200; ++i) {
        auto in = gradientFrame(16, 8);
        tavro_refptr<IVideoFrame> out;
        if (filter->adaptVideoFrame(in, out) == 0) ++processed;
    }
    framesDone.store(true);
    app.join();
    EXPECT_EQ(processed, 200);
    EXPECT_EQ(badAnswers.load(), 0);

    bool inFrame = false;
    for (const std::string& name : fake.engine.names()) {
        if (name == "cvt_yuv2rgba") {
            EXPECT_FALSE(inFrame);
            inFrame = true;
        } else if (name == "cvt_rgba2yuv") {
            inFrame = false;
        } else if (name == "vqe_effect_ai_set_intensity" || name == "vqe_effect_ai_set_orientation") {
            ASSERT_FALSE(inFrame) << name << " ran in the middle of a frame";
        }
    }
}

}  // namespace
