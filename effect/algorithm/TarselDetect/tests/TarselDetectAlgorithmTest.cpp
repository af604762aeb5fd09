// The code-scanning wrapper on real QR images, read by the zxing-backed
// stand-in of the code-scanning module.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "effect/algorithm/TarselDetect/TarselDetectAlgorithm.h"
#include "effect/base/VqeAlgorithmArrayExtParam.h"
#include "render_core/core/CBundle.h"
#include "render_core/util/message/MessageCenter.h"
#include "vision/api/testing/ScriptedTarselModule.h"

using VQE::TarselDetectAlgorithm;
using vision::testing::ScriptedTarselModule;

namespace {

constexpr int kW = 320;
constexpr int kH = 240;

// Messages posted to the app; scans post from the wrapper's own thread.
struct Posts : VRC::MessageSender {
    std::mutex* mutex;
    std::vector<std::string>* log;
    Posts(std::mutex* m, std::vector<std::string>* out) : mutex(m), log(out) {}
    bool postMsg(int id, long first, long second, const char* text) override {
        std::lock_guard<std::mutex> lock(*mutex);
        log->push_back(std::to_string(id) + " " + std::to_string(first) + " " + std::to_string(second) + " [" +
                       (text ? text : "") + "]");
        return true;
    }
};

class TarselTest : public ::testing::Test {
protected:
    void SetUp() override { VRC::MessageCenter::setSender(new Posts(&m_postMutex, &m_posts)); }
    void TearDown() override { VRC::MessageCenter::setSender(new VRC::MessageSender()); }

    std::unique_ptr<TarselDetectAlgorithm> ready() {
        auto w = std::make_unique<TarselDetectAlgorithm>();
        EXPECT_EQ(w->init(nullptr), 0);
        VqeRequirement req;
        req.setAlgorithm(16);
        w->enableAlgorithm(req);
        w->setAlgorithmExtParam(&ext);
        return w;
    }
    // One frame through the wrapper; waits for the scan when asynchronous.
    algorithm_result_tarsel_st* run(TarselDetectAlgorithm& w, std::vector<uint8_t>& frame, int format = 0,
                                    bool wait = true) {
        w.process(frame.data(), kW, kH, 0, format, bundle, 1, 1, nullptr);
        if (wait) EXPECT_TRUE(w.waitIdle(10000));
        return static_cast<algorithm_result_tarsel_st*>(bundle.GetHandle("tarsel"));
    }
    std::vector<std::string> posts() {
        std::lock_guard<std::mutex> lock(m_postMutex);
        return m_posts;
    }
    std::vector<std::string> texts(algorithm_result_tarsel_st* r) {
        std::vector<std::string> out;
        std::lock_guard<std::mutex> lock(r->mutex);
        for (const auto& c : r->codes) out.push_back(c.text);
        return out;
    }

    ScriptedTarselModule module;
    VqeAlgorithmArrayExtParam ext;
    VRC::CBundle bundle;
    std::vector<uint8_t> qr = ScriptedTarselModule::qrFrame("calvorine-qr", kW, kH, 100, 60, 120);
    std::vector<uint8_t> blank = ScriptedTarselModule::qrFrame("", kW, kH, 0, 0, 0);

private:
    std::mutex m_postMutex;
    std::vector<std::string> m_posts;
};

TEST_F(TarselTest, InitSetsHintsAndReleaseFreesTheScanner) {
    {
        auto w = ready();
        EXPECT_EQ(module.liveHandles(), 1);
        EXPECT_EQ(module.count("Tarsel_SetDecodeHint(handle=h1, kind=6, value=1)"), 1);
        EXPECT_EQ(module.count("Tarsel_SetDecodeHint(handle=h1, kind=2, value=255)"), 1);
        EXPECT_EQ(w->init(nullptr), 0);  // second init keeps the scanner
        EXPECT_EQ(module.createdHandles(), 1);
        EXPECT_EQ(module.liveHandles(), 1);
        run(*w, qr);
        EXPECT_TRUE(w->hasScanThread());
        // Released and initialised again: frames are still scanned.
        w->release();
        EXPECT_FALSE(w->hasScanThread());
        ASSERT_EQ(w->init(nullptr), 0);
        w->sharedResult()->clear();
        run(*w, qr);
        EXPECT_EQ(texts(w->sharedResult().get()), std::vector<std::string>{"calvorine-qr"});
    }
    EXPECT_EQ(module.liveHandles(), 0);
    EXPECT_EQ(module.badReleases(), 0);

    module.answers["Tarsel_CreateHandle"] = -3;
    TarselDetectAlgorithm refused;
    EXPECT_EQ(refused.init(nullptr), TarselDetectAlgorithm::kInitFailed);
    // Without a scanner nothing is scanned and no task is made.
    VRC::CBundle b;
    EXPECT_EQ(refused.generateTask(qr.data(), kW, kH, 0, b, 0, 1, 1), nullptr);
}

TEST_F(TarselTest, QrFrameIsScannedOnTheWorkerAndPublished) {
    auto w = ready();
    algorithm_result_tarsel_st* r = run(*w, qr);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r, w->sharedResult().get());
    EXPECT_EQ(texts(r), std::vector<std::string>{"calvorine-qr"});
    {
        std::lock_guard<std::mutex> lock(r->mutex);
        ASSERT_GE(r->codes[0].points.size(), 3u);
        for (const auto& p : r->codes[0].points) {
            EXPECT_GE(p.x, 95);
            EXPECT_LE(p.x, 225);
            EXPECT_GE(p.y, 55);
            EXPECT_LE(p.y, 185);
        }
    }
    EXPECT_EQ(posts(), std::vector<std::string>{"24 1 0 []"});
    EXPECT_EQ(module.last("Tarsel_Decode"),
              "Tarsel_Decode(handle=h1, format=0, width=320, height=240, stride=1280, region=0,0,320,240, "
              "reserved=0)");
    EXPECT_EQ(module.count("Tarsel_SetDecodeHint(handle=h1, kind=8, value=0)"), 1);
    EXPECT_EQ(module.count("Tarsel_SetDecodeHint(handle=h1, kind=10, value=0)"), 1);
}

TEST_F(TarselTest, Regions) {
    struct Case {
        float left, top, width, height;
        const char* region;  // "" : refused with status 2
        bool found;
    };
    const Case cases[] = {
        {0.5f, 0.0f, 0.6f, 1.0f, "", false},                 // runs off the right edge
        {0.25f, 0.25f, 0.0f, 0.5f, "", false},               // no width
        {0.25f, 0.25f, 0.5f, 0.0f, "", false},               // no height
        {-0.1f, 0.0f, 0.5f, 0.5f, "", false},                // left of the frame
        {0.0f, 0.6f, 1.0f, 0.5f, "", false},                 // below the frame
        {0.25f, 0.125f, 0.5f, 0.75f, "80,30,160,180", true},  // holds the code
        {0.0f, 0.0f, 0.25f, 0.25f, "0,0,80,60", false},      // misses the code
        {0.0f, 0.0f, 1.0f, 1.0f, "0,0,320,240", true},       // bounds included
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.left) + " " + std::to_string(c.width));
        ScriptedTarselModule* m = &module;
        m->clearCalls();
        ext = VqeAlgorithmArrayExtParam();
        auto w = ready();
        ext.tarselDetectExtParam.roiEnabled = true;
        ext.tarselDetectExtParam.roiLeft = c.left;
        ext.tarselDetectExtParam.roiTop = c.top;
        ext.tarselDetectExtParam.roiWidth = c.width;
        ext.tarselDetectExtParam.roiHeight = c.height;
        const size_t before = posts().size();
        algorithm_result_tarsel_st* r = run(*w, qr);
        const std::vector<std::string> all = posts();
        const std::vector<std::string> sent(all.begin() + static_cast<long>(before), all.end());
        if (std::string(c.region).empty()) {
            EXPECT_EQ(m->count("Tarsel_Decode"), 0);
            EXPECT_EQ(sent, std::vector<std::string>{"24 2 0 []"});
        } else {
            EXPECT_NE(m->last("Tarsel_Decode").find(std::string("region=") + c.region + ","), std::string::npos)
                << m->last("Tarsel_Decode");
            EXPECT_EQ(sent, c.found ? std::vector<std::string>{"24 1 0 []"} : std::vector<std::string>{});
        }
        EXPECT_EQ(texts(r).size(), c.found ? 1u : 0u);
    }
}

TEST_F(TarselTest, ZoomHintWithoutCodesIsStatusOne) {
    module.zoomInFactor = 1.5f;
    auto w = ready();
    algorithm_result_tarsel_st* r = run(*w, blank);
    EXPECT_TRUE(texts(r).empty());
    EXPECT_FLOAT_EQ(r->zoom_in_factor, 1.5f);
    EXPECT_EQ(posts(), std::vector<std::string>{"24 1 0 []"});
}

TEST_F(TarselTest, NothingFoundSendsNothingAndClearsTheLastCodes) {
    auto w = ready();
    run(*w, qr);
    algorithm_result_tarsel_st* r = run(*w, blank);
    EXPECT_TRUE(texts(r).empty());
    EXPECT_EQ(r->zoom_in_factor, 0.0f);
    EXPECT_EQ(posts(), std::vector<std::string>{"24 1 0 []"});  // only the first frame's
}

TEST_F(TarselTest, MutedScansStillPublish) {
    auto w = ready();
    // Through the message centre's receivers, as the app's message arrives.
    w->Update(22, 0, 0, "");
    EXPECT_TRUE(w->muted());
    algorithm_result_tarsel_st* r = run(*w, qr);
    EXPECT_EQ(texts(r), std::vector<std::string>{"calvorine-qr"});
    EXPECT_TRUE(posts().empty());
    w->Update(22, 7, 0, "");  // neither 0 nor 1: ignored
    EXPECT_TRUE(w->muted());
    w->Update(22, 1, 0, "");
    run(*w, qr);
    EXPECT_EQ(posts(), std::vector<std::string>{"24 1 0 []"});
}

TEST_F(TarselTest, FrameArrivingDuringAScanIsDropped) {
    std::mutex m;
    std::condition_variable cv;
    bool scanning = false;
    bool go = false;
    int decodes = 0;
    module.onDecode = [&] {
        std::unique_lock<std::mutex> lock(m);
        scanning = true;
        ++decodes;
        cv.notify_all();
        if (decodes == 1) cv.wait_for(lock, std::chrono::seconds(10), [&] { return go; });
    };
    auto w = ready();
    std::vector<uint8_t> other = ScriptedTarselModule::qrFrame("second", kW, kH, 100, 60, 120);
    run(*w, qr, 0, false);
    {
        std::unique_lock<std::mutex> lock(m);
        ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(10), [&] { return scanning; }));
    }
    // The worker holds the lock for its whole scan: this frame is dropped.
    VRC::CBundle b;
    std::unique_ptr<VQE::AlgorithmTask> task(w->generateTask(other.data(), kW, kH, 0, b, 0, 1, 1));
    EXPECT_NE(task, nullptr);  // an empty task all the same
    {
        std::lock_guard<std::mutex> lock(m);
        go = true;
    }
    cv.notify_all();
    ASSERT_TRUE(w->waitIdle(10000));
    EXPECT_EQ(module.decodeCount(), 1);
    EXPECT_EQ(texts(w->sharedResult().get()), std::vector<std::string>{"calvorine-qr"});
    // The next free frame is scanned.
    run(*w, other);
    EXPECT_EQ(module.decodeCount(), 2);
    EXPECT_EQ(texts(w->sharedResult().get()), std::vector<std::string>{"second"});
}

TEST_F(TarselTest, SynchronousFlagScansOnTheCallingThread) {
    auto w = ready();
    ext.tarselDetectExtParam.synchronous = true;
    ext.tarselDetectExtParam.hint = true;
    algorithm_result_tarsel_st* r = run(*w, qr, 0, false);
    EXPECT_FALSE(w->hasScanThread());
    EXPECT_EQ(texts(r), std::vector<std::string>{"calvorine-qr"});
    EXPECT_EQ(module.count("Tarsel_SetDecodeHint(handle=h1, kind=8, value=1)"), 1);
    EXPECT_EQ(module.count("Tarsel_SetDecodeHint(handle=h1, kind=10, value=1)"), 1);
}

TEST_F(TarselTest, FramesNotFourBytesPerPixelAreRefused) {
    for (bool synchronous : {false, true}) {
        auto w = ready();
        ext.tarselDetectExtParam.synchronous = synchronous;
        // A gray frame holds only width x height bytes.
        std::vector<uint8_t> gray(static_cast<size_t>(kW) * kH, 128);
        run(*w, gray, 4, false);
        EXPECT_TRUE(w->waitIdle(10000));
        EXPECT_EQ(module.decodeCount(), 0);
        EXPECT_TRUE(posts().empty());
        EXPECT_TRUE(texts(w->sharedResult().get()).empty());
    }
}

TEST_F(TarselTest, ResultOnlyWhileEnabled) {
    TarselDetectAlgorithm w;
    EXPECT_EQ(w.getResult(0), nullptr);
    EXPECT_EQ(w.copyResultBuffer(), nullptr);
    VqeRequirement req;
    req.setAlgorithm(16);
    w.enableAlgorithm(req);
    EXPECT_EQ(w.getResult(5), w.sharedResult().get());
    const char* const* list = nullptr;
    EXPECT_EQ(w.getAdditionalResources(list), 0);
}

}  // namespace
