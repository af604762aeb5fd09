// The CPU-algorithm grab filter on a real engine: read-back with rotation and
// letterbox, command queues, the dirty flag, the padded texture and what the
// image-algorithm capability receives.

#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "effect/Features/GeneralEffect/GrabCPUAlgorithm.h"
#include "effect/base/RenderCache.h"
#include "effect/effect_framework/protocol/tests/GlChainTestSupport.h"
#include "effect/effect_framework/protocol/tests/ProtocolTestSupport.h"
#include "render_core/core/CBundle.h"

using namespace VQE;

namespace {

TEST(GrabCPUAlgorithmLetterbox, Table) {
    struct Case {
        int w, h;
        VRC::Viewport view;
        int left, bottom;
        unsigned width, height;
    } cases[] = {
        {720, 1280, VRC::Viewport(0, 0, 1080, 1080), 236, 0, 607, 1080},   // taller image: width recomputed
        {1080, 1080, VRC::Viewport(0, 0, 1080, 1080), 0, 0, 1080, 1080},  // equal aspect: second branch
        {1280, 720, VRC::Viewport(0, 0, 720, 1280), 0, 437, 720, 405},    // wider image: height recomputed
        {0, 10, VRC::Viewport(0, 0, 100, 100), 0, 50, 100, 0},            // zero width: height 0
        {10, 0, VRC::Viewport(0, 0, 100, 100), 0, 50, 100, 0},            // zero height: height 0
        {10, 10, VRC::Viewport(0, 0, 0, 0), 0, 0, 0, 0},                  // empty viewport
    };
    for (const Case& c : cases) {
        const VRC::Viewport out = GrabCPUAlgorithm::letterboxViewport(c.w, c.h, c.view);
        EXPECT_EQ(out.m_left, c.left) << c.w << "x" << c.h;
        EXPECT_EQ(out.m_bottom, c.bottom) << c.w << "x" << c.h;
        EXPECT_EQ(out.m_width, c.width) << c.w << "x" << c.h;
        EXPECT_EQ(out.m_height, c.height) << c.w << "x" << c.h;
    }
}

constexpr unsigned W = 32;
constexpr unsigned H = 24;

struct RunnerCall {
    int width = 0, height = 0, orientation = 0;
    std::vector<uint8_t> bytes;
};

class GlGrabCPUAlgorithm : public chain_test::GlEngineTest {
protected:
    void SetUp() override {
        GlEngineTest::SetUp();
        if (IsSkipped()) return;
        m_filter = makeFilter();
        m_frame = upload(chain_test::pattern(W, H), W, H, "frame");
        m_filter->setInputTexture(m_frame.get(), 0);
        m_input = chain_test::pattern(16, 8);
        publishInput(m_input, 16, 8);
    }
    void TearDown() override {
        m_filter.reset();
        m_next.setInputTexture(nullptr, 0);
        m_effect.cache.removeRenderResult("in");
        m_frame = nullptr;
        m_inputTexture = nullptr;
        GlEngineTest::TearDown();
    }
    std::unique_ptr<GrabCPUAlgorithm> makeFilter() {
        auto filter = std::make_unique<GrabCPUAlgorithm>();
        prepare(*filter, "cpu", W, H);
        filter->setEffectInterface(&m_effect);
        filter->setParam(new vqe_protocol_param_st());
        filter->setTextureSize(W, H);
        filter->addTarget(&m_next, 0);
        filter->setImageAlgorithmRunner([this](int32_t w, int32_t h, const uint8_t* bytes, int32_t orientation,
                                               const VqeAlgorithmArrayExtParam&, VRC::CBundle&) {
            RunnerCall call;
            call.width = w;
            call.height = h;
            call.orientation = orientation;
            call.bytes.assign(bytes, bytes + static_cast<size_t>(w) * h * 4);
            m_calls.push_back(call);
            return 0;
        });
        return filter;
    }
    void publishInput(const std::vector<unsigned char>& rgba, unsigned w, unsigned h) {
        m_inputTexture = upload(rgba, w, h, "in");
        VRC::SharePtr<RCResultTexture> record(
            new RCResultTexture("in", vqe_rectf_t{0.f, 0.f, 1.f, 1.f}, static_cast<float>(w), static_cast<float>(h)));
        record->setTexture(m_inputTexture.get(), VRC::PF_RGBA8);
        m_effect.cache.setRenderResult("in", VRC::SharePtr<RCResultBase>(record.get()));
    }
    GFCommandCPUAlgorithm* command(std::map<std::string, std::string> params) {
        return new GFCommandCPUAlgorithm(std::move(params), VqeAlgorithmArrayExtParam());
    }
    void frame() { m_filter->processNewFrame(m_bundle, 0); }

    std::vector<std::string> m_journal;
    protocol_test::ProbeNode m_next{"next", &m_journal};
    protocol_test::FakeEffect m_effect;
    std::unique_ptr<GrabCPUAlgorithm> m_filter;
    VRC::SharePtr<VRC::Texture> m_frame;
    VRC::SharePtr<VRC::Texture> m_inputTexture;
    std::vector<unsigned char> m_input;
    std::vector<RunnerCall> m_calls;
    VRC::CBundle m_bundle;
};

// Pixel of a w x h source seen through a rotation of `quarter` quarter turns
// (counter-clockwise in normalised device coordinates) at output pixel (i, j).
std::vector<unsigned char> rotatedReference(const std::vector<unsigned char>& src, int w, int h, int quarter) {
    const bool swap = quarter % 2 == 1;
    const int ow = swap ? h : w, oh = swap ? w : h;
    const double theta = quarter * M_PI / 2;
    std::vector<unsigned char> out(static_cast<size_t>(ow) * oh * 4);
    for (int j = 0; j < oh; ++j)
        for (int i = 0; i < ow; ++i) {
            const double px = (i + 0.5) / ow * 2 - 1, py = (j + 0.5) / oh * 2 - 1;
            const double qx = std::cos(theta) * px + std::sin(theta) * py;
            const double qy = -std::sin(theta) * px + std::cos(theta) * py;
            const int sx = static_cast<int>(std::floor((qx + 1) / 2 * w));
            const int sy = static_cast<int>(std::floor((qy + 1) / 2 * h));
            for (int c = 0; c < 4; ++c) out[(j * ow + i) * 4 + c] = src[(sy * w + sx) * 4 + c];
        }
    return out;
}

TEST_F(GlGrabCPUAlgorithm, RotatesAMarkedTextureAndSwapsItsSides) {
    std::vector<unsigned char> marked(2 * 3 * 4);
    for (int p = 0; p < 6; ++p) {
        marked[p * 4 + 0] = static_cast<unsigned char>(40 * (p + 1));
        marked[p * 4 + 1] = static_cast<unsigned char>(255 - 30 * p);
        marked[p * 4 + 2] = static_cast<unsigned char>(p * 7);
        marked[p * 4 + 3] = 255;
    }
    VRC::SharePtr<VRC::Texture> texture = upload(marked, 2, 3);
    for (int quarter : {0, 1, 2, 3}) {
        m_filter->downloadInputTexData(texture.get(), 2, 3, quarter);
        const GrabCpuImage& image = m_filter->cpuImage();
        const bool swap = quarter % 2 == 1;
        ASSERT_EQ(image.width, swap ? 3 : 2) << quarter;
        ASSERT_EQ(image.height, swap ? 2 : 3) << quarter;
        EXPECT_EQ(image.pixels, rotatedReference(marked, 2, 3, quarter)) << "quarter turns " << quarter;
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GlGrabCPUAlgorithm, PriorityDecidesTheQueue) {
    struct Case {
        const char* priority;
        bool early;
    } cases[] = {{"0", true}, {"-1", true}, {"2", false}, {"x", false}};
    for (const Case& c : cases) {
        m_calls.clear();
        m_filter->pushCommand(command({{"inputTexture", "in"}, {"priority", c.priority}}));
        EXPECT_EQ(m_filter->pendingPriorityCount(), c.early ? 1u : 0u) << c.priority;
        EXPECT_EQ(m_filter->pendingCommandCount(), c.early ? 0u : 1u) << c.priority;
        m_filter->scriptUpdate(&m_bundle, 0.033);
        EXPECT_EQ(m_calls.size(), c.early ? 1u : 0u) << c.priority;
        frame();
        EXPECT_EQ(m_calls.size(), 1u) << c.priority;
    }
}

TEST_F(GlGrabCPUAlgorithm, CapabilityReceivesTheReadBackAndOrientation) {
    m_effect.cache.setGeneralData("in_orientation", 1);
    m_bundle.SetInt("frameOrient", 3);
    m_filter->pushCommand(command({{"inputTexture", "in"}}));
    frame();
    ASSERT_EQ(m_calls.size(), 1u);
    EXPECT_EQ(m_calls[0].width, 16);
    EXPECT_EQ(m_calls[0].height, 8);
    EXPECT_EQ(m_calls[0].orientation, 3);
    EXPECT_EQ(m_calls[0].bytes, m_input);  // never rotated by the download itself
    // Without the orientation value the orientation is 0.
    m_effect.cache.removeGeneralData("in_orientation");
    m_filter->pushCommand(command({{"inputTexture", "in"}}));
    frame();
    ASSERT_EQ(m_calls.size(), 2u);
    EXPECT_EQ(m_calls[1].orientation, 0);
    // The frame went on unchanged.
    EXPECT_EQ(m_journal.front(), "next input 0 frame");
}

TEST_F(GlGrabCPUAlgorithm, CommandsWithoutAUsableInputDoNothing) {
    m_filter->pushCommand(command({}));
    m_filter->pushCommand(command({{"inputTexture", "missing"}}));
    frame();
    EXPECT_TRUE(m_calls.empty());
    EXPECT_EQ(m_filter->downloadCount(), 0);
}

TEST_F(GlGrabCPUAlgorithm, DirtyZeroSkipsTheDownloadOnlyWhileTheSizeHolds) {
    m_filter->pushCommand(command({{"inputTexture", "in"}, {"dirty", "0"}}));
    frame();
    EXPECT_EQ(m_filter->downloadCount(), 1);  // nothing to reuse yet
    m_filter->pushCommand(command({{"inputTexture", "in"}, {"dirty", "0"}}));
    frame();
    EXPECT_EQ(m_filter->downloadCount(), 1);
    m_filter->pushCommand(command({{"inputTexture", "in"}, {"dirty", "1"}}));
    frame();
    EXPECT_EQ(m_filter->downloadCount(), 2);
    publishInput(chain_test::pattern(8, 8), 8, 8);
    m_filter->pushCommand(command({{"inputTexture", "in"}, {"dirty", "0"}}));
    frame();
    EXPECT_EQ(m_filter->downloadCount(), 3);
    EXPECT_EQ(m_filter->cpuImage().width, 8);
}

TEST_F(GlGrabCPUAlgorithm, PublishesThePaddedImageAndRemovesItsNamesWhenDestroyed) {
    m_filter->pushCommand(command({{"inputTexture", "in"}, {"inputPaddingTexture", "padded"}}));
    m_filter->pushCommand(new GFCommandMove("padded", "padded_copy"));
    frame();
    auto* record = dynamic_cast<RCResultTexture*>(m_effect.cache.getRenderResult("padded").get());
    ASSERT_NE(record, nullptr);
    VRC::SharePtr<VRC::Texture> texture = record->getTexturePtr();
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->getWidth(), W);
    EXPECT_EQ(texture->getHeight(), H);
    EXPECT_FLOAT_EQ(record->getWidth(), static_cast<float>(W));
    EXPECT_EQ(read(texture.get()), m_filter->paddedImage().pixels);
    // 16 x 8 in 32 x 24: rows 4..19 hold the image, the rest is the clear colour.
    const GrabCpuImage& padded = m_filter->paddedImage();
    EXPECT_EQ(padded.pixels[(0 * W + 5) * 4 + 3], 0);
    EXPECT_EQ(padded.pixels[(10 * W + 5) * 4 + 3], 255);
    EXPECT_TRUE(m_effect.cache.getRenderResult("padded_copy"));
    m_filter.reset();
    EXPECT_FALSE(m_effect.cache.getRenderResult("padded"));
    EXPECT_FALSE(m_effect.cache.getRenderResult("padded_copy"));
    EXPECT_TRUE(m_effect.cache.getRenderResult("in"));  // not ours
}

TEST_F(GlGrabCPUAlgorithm, ImageFilesOfOneThreeAndFourChannelsBecomeRgba) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "grab_cpu_images";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    cv::imwrite((dir / "grey.png").string(), cv::Mat(3, 5, CV_8UC1, cv::Scalar(77)));
    cv::imwrite((dir / "rgb.png").string(), cv::Mat(3, 5, CV_8UC3, cv::Scalar(30, 20, 10)));  // B, G, R
    cv::imwrite((dir / "rgba.png").string(), cv::Mat(3, 5, CV_8UC4, cv::Scalar(30, 20, 10, 255)));
    m_filter->setRootDir(dir.string() + "/");
    struct Case {
        const char* file;
        uint8_t r, g, b;
    } cases[] = {{"grey.png", 77, 77, 77}, {"rgb.png", 10, 20, 30}, {"rgba.png", 10, 20, 30}};
    for (const Case& c : cases) {
        m_filter->downloadInputTexData(std::string(c.file));
        const GrabCpuImage& image = m_filter->cpuImage();
        ASSERT_EQ(image.width, 5) << c.file;
        ASSERT_EQ(image.height, 3) << c.file;
        for (size_t i = 0; i < image.pixels.size(); i += 4) {
            ASSERT_EQ(image.pixels[i], c.r) << c.file;
            ASSERT_EQ(image.pixels[i + 1], c.g) << c.file;
            ASSERT_EQ(image.pixels[i + 2], c.b) << c.file;
            ASSERT_EQ(image.pixels[i + 3], 255) << c.file;
        }
    }
    // A missing file changes nothing.
    m_filter->downloadInputTexData(std::string("missing.png"));
    EXPECT_EQ(m_filter->cpuImage().width, 5);
    std::filesystem::remove_all(dir);
}

TEST_F(GlGrabCPUAlgorithm, ImageFilesOutsideThePackageAreRefused) {
    m_filter->setRootDir("/nonexistent/package/");
    m_filter->downloadInputTexData(std::string("../../etc/passwd"));
    m_filter->downloadInputTexData(std::string("/etc/passwd"));
    EXPECT_TRUE(m_filter->cpuImage().empty());
}

}  // namespace
