// The render manager's side of the render device and of the built-ins on a
// real context: per-frame device switches, the current record's built-in
// items, the effect-switch statistics point, and frames whose textures live
// in the app's native pixel buffers.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "effect/base/RenderManager.h"
#include "effect/base/tests/GlFrameTestSupport.h"
#include "effect/base/tests/RenderManagerTestSupport.h"
#include "effect/effect_framework/config/EffectConfig.h"
#include "effect/effect_framework/config/EffectContext.h"
#include "foundation/Performance/PerformanceCap.h"
#include "platform/corevideo/PixelBuffer.h"
#include "platform/gl/testing/ImageCompare.h"
#include "render_core/core/Texture.h"
#include "render_core/core/TextureManager.h"
#include "render_core/testing/LogCapture.h"
#include "render_core/core/RenderDevice.h"

namespace {

using VQE::RenderManager;

constexpr unsigned W = 16;
constexpr unsigned H = 8;

std::string pkg(const std::string& name) {
    return std::string(CALV_SOURCE_DIR) + "/effect/base/tests/data/render_pkg/" + name;
}

// The recording host with the instance's performance counters and the
// native-buffer switch of the platform configuration.
class PerfHost : public rm_test::RecordingHost {
public:
    LustrinEngine::PerformanceCap* getPerformanceCap() override { return &perf; }
    bool getEnableNativeBuffer() override { return nativeBuffers; }
    LustrinEngine::PerformanceCap perf;
    bool nativeBuffers = false;
};

// A render manager on a FW x FH frame; with `native` its engine keeps a
// texture cache for the app's pixel buffers.
template <unsigned FW, unsigned FH, bool Native>
class RenderManagerFrame : public rm_test::GlFrameTest<FW, FH> {
protected:
    void SetUp() override {
        rm_test::GlFrameTest<FW, FH>::SetUp();
        rm_test::registerRenderTestTypes();
        host.nativeBuffers = Native;
        rm = std::make_unique<RenderManager>();
        rm->attachContext(&context);
        rm->setEffectListener(&host);
        ASSERT_EQ(rm->init(&host, VRC::ER_GLES30), 0);
        rm->initRenderEngine();
        device = rm->getRenderEngine()->getRenderDevice();
    }
    void TearDown() override {
        rm.reset();
        rm_test::GlFrameTest<FW, FH>::TearDown();
    }
    int frame(void* srcBuffer = nullptr, void* dstBuffer = nullptr) {
        VRC::CBundle bundle;
        return rm->processTexture(this->src.texture, srcBuffer, FW, FH, this->dst.texture, dstBuffer, bundle);
    }
    // Filters load through the asset system: an effect is ready on its second frame.
    int load() {
        int r = frame();
        return r != 0 ? r : frame();
    }

    PerfHost host;
    VQE::EffectContext context;
    std::unique_ptr<RenderManager> rm;
    VRC::RenderDevice* device = nullptr;
};

using GlRenderManagerDevice = RenderManagerFrame<W, H, false>;

// ------------------------------------------------------------ device switches

TEST_F(GlRenderManagerDevice, FlushModeSetsBothSwitchesEveryFrame) {
    struct Case {
        VQE::vqe_flush_mode mode;
        bool markDirty;
        bool flushEach;
    };
    // Run in order: the last row switches mode 1 off again.
    const Case cases[] = {
        {VQE::VQE_FLUSH_NONE, false, false},
        {VQE::VQE_FLUSH_FRAMEBUFFERS, true, false},
        {VQE::VQE_FLUSH_EACH_COMMAND, false, true},
        {VQE::VQE_FLUSH_FRAMEBUFFERS, true, false},
        {VQE::VQE_FLUSH_NONE, false, false},
    };
    for (const Case& c : cases) {
        rm->setFlushFlag(c.mode);
        VRC::CBundle bundle;
        rm->beforeRender(src.texture, nullptr, dst.texture, nullptr, W, H, bundle);
        EXPECT_EQ(device->m_markFramebuffersDirty, c.markDirty) << "mode " << c.mode;
        EXPECT_EQ(device->m_flushEachCommand, c.flushEach) << "mode " << c.mode;
        EXPECT_TRUE(device->m_clearEnabled) << "mode " << c.mode;
    }
    // Frames still render in every mode.
    rm->setFlushFlag(VQE::VQE_FLUSH_EACH_COMMAND);
    ASSERT_EQ(frame(), 0);
    EXPECT_EQ(output(), input);
}

TEST_F(GlRenderManagerDevice, ClearSwitchFollowsTheManagerWithinTheDeviceModel) {
    // Something switched clearing off during a frame: the next frame has it again.
    device->m_clearEnabled = false;
    VRC::CBundle bundle;
    rm->beforeRender(src.texture, nullptr, dst.texture, nullptr, W, H, bundle);
    EXPECT_TRUE(device->m_clearEnabled);
    // A device model that must not clear keeps clearing off.
    device->setClearAllowed(false);
    rm->beforeRender(src.texture, nullptr, dst.texture, nullptr, W, H, bundle);
    EXPECT_FALSE(device->m_clearEnabled);
    device->setClearAllowed(true);
    rm->beforeRender(src.texture, nullptr, dst.texture, nullptr, W, H, bundle);
    EXPECT_TRUE(device->m_clearEnabled);
}

// ------------------------------------------------------- built-in configuration

// A built-in that writes down every configuration call it gets.
class RecordingBuiltIn : public rm_test::TypedFeature {
public:
    RecordingBuiltIn(const std::string& type, const std::string& name, std::vector<std::string>* log)
        : TypedFeature(type), m_name(name), m_log(log) {}
    void applyBuildInConfig(const VQE::vqe_build_in_item_st* item) override {
        m_log->push_back(m_name + " apply " + (item ? item->type : std::string("null")));
    }
    void clearBuildIn() override { m_log->push_back(m_name + " clear"); }
    void resumeConfig() override { m_log->push_back(m_name + " resume"); }

private:
    std::string m_name;
    std::vector<std::string>* m_log;
};

TEST_F(GlRenderManagerDevice, BuiltInConfigurationReachesTheBuiltInsOfTheItemsType) {
    std::vector<std::string> log;
    // "two_tints" lists one built-in item, of type TestTintRed.
    RecordingBuiltIn red("TestTintRed", "red", &log);
    RecordingBuiltIn green("TestTintGreen", "green", &log);
    RecordingBuiltIn bare("TestBare", "bare", &log);  // no render protocol
    red.attachProtocol(new chain_test::TintFilter(rm_test::kRedHalf));
    green.attachProtocol(new chain_test::TintFilter(rm_test::kGreenHalf));
    red.setOrderKey(20);
    green.setOrderKey(10);
    for (auto* f : {&red, &green, &bare}) {
        f->attachContext(&context);
        rm->attachFeature(f);
    }
    log.clear();

    struct Case {
        const char* operation;
        std::vector<std::string> withoutRecord;
        std::vector<std::string> withRecord;
    };
    const VQE::vqe_build_in_item_st greenItem{"TestTintGreen", false, true, 0, 10};
    const std::vector<Case> cases = {
        {"apply", {}, {"red apply TestTintRed"}},
        {"apply item", {}, {"green apply TestTintGreen"}},
        {"clear", {}, {"bare clear", "green clear", "red clear"}},
        {"resume", {}, {"green resume", "red resume"}},
    };
    auto run = [&](const std::string& operation) {
        log.clear();
        if (operation == "apply") rm->applyBuildInConfig();
        if (operation == "apply item") rm->applyBuildInFeature(&greenItem);
        if (operation == "clear") rm->clearBuildInConfig();
        if (operation == "resume") rm->resumeBuildInConfig();
        return log;
    };
    for (const Case& c : cases) EXPECT_EQ(run(c.operation), c.withoutRecord) << c.operation << " without record";
    ASSERT_EQ(rm->setEffect(pkg("two_tints"), 0, 1, false, "", nullptr), 1);
    ASSERT_EQ(load(), 0);
    ASSERT_TRUE(rm->getCurEffect());
    for (const Case& c : cases) EXPECT_EQ(run(c.operation), c.withRecord) << c.operation;
    log.clear();
    rm->applyBuildInFeature(nullptr);
    EXPECT_TRUE(log.empty());
    for (auto* f : {&red, &green, &bare}) rm->forgetFeature(f);
}

// ------------------------------------------------------------ statistics point

TEST_F(GlRenderManagerDevice, EffectSwitchStatisticsPointOncePerRebuild) {
    LustrinEngine::StatisticsFrameCost* stats = host.perf.getStatisticsFrameCost(LustrinEngine::PET_EFFECT_SWITCH);
    ASSERT_NE(stats, nullptr);
    stats->setEnabled(true);
    const std::string tag = "RenderManager::setEffect m_configManager.buildChainV2 001";
    auto pointsOfFrame = [&] {
        stats->reset();
        stats->beginRecord();
        EXPECT_EQ(frame(), 0);
        std::vector<std::string> names;
        for (const auto& entry : stats->pointNames()) names.push_back(entry.second);
        return names;
    };
    // init flags a rebuild: the first frame records the point once.
    EXPECT_EQ(pointsOfFrame(), std::vector<std::string>{tag});
    EXPECT_TRUE(pointsOfFrame().empty());  // nothing to rebuild
    rm->setShouldRebuildChain(true);
    EXPECT_EQ(pointsOfFrame(), std::vector<std::string>{tag});
    EXPECT_TRUE(pointsOfFrame().empty());
}

// ------------------------------------------------------------- native buffers

constexpr unsigned NW = 64;
constexpr unsigned NH = 48;
const VRC::Vec4 kBothTints(0.5f, 0.5f, 1.f, 1.f);  // "two_tints": red half, then green half

// The app's frame in a 'BGRA' pixel buffer.  The texture cache hands the
// buffer's bytes to GL in memory order, so the chain sees them as they lie.
std::vector<unsigned char> bufferPattern(unsigned w, unsigned h) {
    std::vector<unsigned char> p(w * h * 4);
    for (unsigned y = 0; y < h; ++y)
        for (unsigned x = 0; x < w; ++x) {
            unsigned char* px = &p[(y * w + x) * 4];
            px[0] = static_cast<unsigned char>(255 - x * 4);
            px[1] = static_cast<unsigned char>(60 + y * 3);
            px[2] = static_cast<unsigned char>((x * 7 + y * 5) % 256);
            px[3] = 255;
        }
    return p;
}

platform::cv::PixelBuffer* makeBuffer(unsigned w, unsigned h, const std::vector<unsigned char>* pixels) {
    platform::cv::PixelBuffer* b = platform::cv::PixelBuffer::create(static_cast<int>(w), static_cast<int>(h),
                                                                     platform::cv::kPixelFormat32BGRA);
    if (!b || !pixels) return b;
    b->lock();
    auto* base = static_cast<unsigned char*>(b->baseAddress());
    for (unsigned y = 0; y < h; ++y) std::memcpy(base + y * b->bytesPerRow(), pixels->data() + y * w * 4, w * 4);
    b->unlock();
    return b;
}

// An app's 32BGRA buffer holds B, G, R, A: the chain sees (and writes) its
// pixels with red and blue exchanged against the buffer's bytes.
std::vector<unsigned char> bgra(std::vector<unsigned char> p) {
    for (size_t i = 0; i + 3 < p.size(); i += 4) std::swap(p[i], p[i + 2]);
    return p;
}

std::vector<unsigned char> lockedPixels(platform::cv::PixelBuffer* b) {
    const unsigned w = static_cast<unsigned>(b->width());
    const unsigned h = static_cast<unsigned>(b->height());
    std::vector<unsigned char> out(w * h * 4);
    b->lock(platform::cv::kLockReadOnly);
    const auto* base = static_cast<const unsigned char*>(b->baseAddress());
    for (unsigned y = 0; y < h; ++y) std::memcpy(out.data() + y * w * 4, base + y * b->bytesPerRow(), w * 4);
    b->unlock(platform::cv::kLockReadOnly);
    return out;
}

class GlRenderManagerNative : public RenderManagerFrame<NW, NH, true> {
protected:
    void SetUp() override {
        RenderManagerFrame::SetUp();
        ASSERT_EQ(rm->setEffect(pkg("two_tints"), 0, 1, false, "", nullptr), 1);
        ASSERT_EQ(load(), 0);
        hostOutputBefore = output();
    }
    void expectPixels(const std::vector<unsigned char>& actual, const std::vector<unsigned char>& expected,
                      const std::string& name) {
        auto r = platform::testing::compareRgba(actual, expected, NW, NH, 1, name);
        EXPECT_TRUE(r.match) << name << ": max diff " << r.maxDiff << "; " << r.actualPath;
    }
    std::vector<unsigned char> hostOutputBefore;
    const std::vector<unsigned char> appPixels = bufferPattern(NW, NH);
};

TEST_F(GlRenderManagerNative, FrameReadsAndWritesTheAppsBuffers) {
    platform::cv::PixelBuffer* in = makeBuffer(NW, NH, &appPixels);
    platform::cv::PixelBuffer* out = makeBuffer(NW, NH, nullptr);
    ASSERT_EQ(frame(in, out), 0);
    // The input came from the buffer (not the host's texture), the output went into the other.
    expectPixels(lockedPixels(out), bgra(chain_test::tinted(bgra(appPixels), kBothTints)), "native_out");
    EXPECT_EQ(output(), hostOutputBefore);
    VRC::TextureManager* textures = rm->getRenderEngine()->getTextureManager();
    EXPECT_EQ(textures->getTexture("src_texture")->getNativeBuffer(), in);
    EXPECT_EQ(textures->getTexture("terminal_flag")->getNativeBuffer(), out);

    // The app changes its input between frames; the same buffers serve again.
    std::vector<unsigned char> second(NW * NH * 4, 120);
    for (size_t i = 3; i < second.size(); i += 4) second[i] = 255;
    in->lock();
    auto* base = static_cast<unsigned char*>(in->baseAddress());
    for (unsigned y = 0; y < NH; ++y) std::memcpy(base + y * in->bytesPerRow(), second.data() + y * NW * 4, NW * 4);
    in->unlock();
    ASSERT_EQ(frame(in, out), 0);
    expectPixels(lockedPixels(out), bgra(chain_test::tinted(bgra(second), kBothTints)), "native_out_second");
    in->release();
    out->release();
    CALV_EXPECT_NO_GL_ERROR();
}

TEST_F(GlRenderManagerNative, BuffersTheTextureCannotTakeFallBackToTheHostTextures) {
    struct Case {
        const char* name;
        unsigned w, h;
        uint32_t format;
    };
    const Case cases[] = {
        {"smaller", NW / 2, NH / 2, platform::cv::kPixelFormat32BGRA},
        {"wider", NW + 1, NH, platform::cv::kPixelFormat32BGRA},
        {"yuv", NW, NH, platform::cv::kPixelFormat420YpCbCr8BiPlanarFullRange},
    };
    for (const Case& c : cases) {
        platform::cv::PixelBuffer* bad = platform::cv::PixelBuffer::create(static_cast<int>(c.w), static_cast<int>(c.h),
                                                                           c.format);
        ASSERT_NE(bad, nullptr) << c.name;
        platform::cv::PixelBuffer* out = makeBuffer(NW, NH, nullptr);
        calv_test::LogCapture log;
        ASSERT_EQ(frame(bad, out), 0) << c.name;
        EXPECT_EQ(log.count("not used for src_texture"), 1) << c.name << "\n" << log.text();
        // The host's input texture was drawn, into the app's (good) output buffer.
        expectPixels(lockedPixels(out), bgra(chain_test::tinted(input, kBothTints)), std::string("native_fallback_") + c.name);
        EXPECT_EQ(rm->getRenderEngine()->getTextureManager()->getTexture("src_texture")->getNativeBuffer(), nullptr);
        bad->release();
        out->release();
    }
    // Both refused: the frame goes wholly through the host's textures.
    platform::cv::PixelBuffer* small = makeBuffer(NW / 2, NH / 2, nullptr);
    upload(dst, std::vector<unsigned char>(NW * NH * 4, 77));
    ASSERT_EQ(frame(small, small), 0);
    expectPixels(output(), chain_test::tinted(input, kBothTints), "native_both_refused");
    small->release();
}

TEST_F(GlRenderManagerNative, AppReleasesItsBuffersRightAfterTheCall) {
    // The render manager keeps what it needs; every buffer here has only its
    // reference once the app let go, and the next frame's buffers replace them.
    for (int i = 0; i < 3; ++i) {
        platform::cv::PixelBuffer* in = makeBuffer(NW, NH, &appPixels);
        platform::cv::PixelBuffer* out = makeBuffer(NW, NH, nullptr);
        ASSERT_EQ(frame(in, out), 0);
        EXPECT_EQ(in->retainCount(), 2);
        in->release();
        out->release();
    }
    // A frame without buffers drops the last ones.
    ASSERT_EQ(frame(), 0);
    EXPECT_EQ(rm->getRenderEngine()->getTextureManager()->getTexture("src_texture")->getNativeBuffer(), nullptr);
    expectPixels(output(), chain_test::tinted(input, kBothTints), "native_then_textures");
    CALV_EXPECT_NO_GL_ERROR();
}

TEST_F(GlRenderManagerNative, MimoRecordsGetTheirOwnBuffers) {
    platform::cv::PixelBuffer* in = makeBuffer(NW, NH, &appPixels);
    platform::cv::PixelBuffer* out = makeBuffer(NW, NH, nullptr);
    platform::cv::PixelBuffer* cam = makeBuffer(NW, NH, nullptr);
    Target camTarget = makeTarget(NW, NH);
    VQE::vqe_texture_param_st records[3];
    records[0] = {src.texture, static_cast<int32_t>(NW), static_cast<int32_t>(NH), in, RenderManager::kUsageInput};
    records[1] = {dst.texture, static_cast<int32_t>(NW), static_cast<int32_t>(NH), out, RenderManager::kUsageOutput};
    records[2] = {camTarget.texture, static_cast<int32_t>(NW), static_cast<int32_t>(NH), cam,
                  RenderManager::kUsageExtraOutput + 1};
    VRC::CBundle bundle;
    ASSERT_EQ(rm->processTextureMIMO(records, 3, bundle), 0);
    expectPixels(lockedPixels(out), bgra(chain_test::tinted(bgra(appPixels), kBothTints)), "mimo_out");
    in->release();
    out->release();
    // What is drawn into "tout_cam0" lands in that record's buffer.
    VRC::Texture* camTexture = rm->getRenderEngine()->getTextureManager()->getTexture("tout_cam0");
    ASSERT_NE(camTexture, nullptr);
    EXPECT_EQ(camTexture->getNativeBuffer(), cam);
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, camTexture->getTextureId(), 0);
    glClearColor(0.f, 1.f, 0.f, 1.f);
    glClear(GL_COLOR_BUFFER_BIT);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &fbo);
    std::vector<unsigned char> green(NW * NH * 4, 0);
    for (unsigned i = 0; i < NW * NH; ++i) green[i * 4 + 1] = green[i * 4 + 3] = 255;
    expectPixels(lockedPixels(cam), green, "mimo_cam");
    cam->release();
    rm.reset();  // the textures go before the host's target
    destroyTarget(camTarget);
    CALV_EXPECT_NO_GL_ERROR();
}

}  // namespace
