// The histogram grab filter on a real engine: the YCbCr read-back, cumulative
// distributions with averaging, matching into the lookup texture and the
// histogram event.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "effect/Features/GeneralEffect/GrabCPUAlgorithm.h"
#include "effect/Features/GeneralEffect/GrabHistogramFilter.h"
#include "effect/base/RenderCache.h"
#include "effect/effect_framework/event/IEventProducer.h"
#include "effect/effect_framework/event/VqeEventSystem.h"
#include "effect/effect_framework/event/VqeEvents.h"
#include "effect/effect_framework/protocol/tests/GlChainTestSupport.h"
#include "effect/effect_framework/protocol/tests/ProtocolTestSupport.h"
#include "render_core/core/CBundle.h"

using namespace VQE;

namespace {

struct HistogramEvents : VQS::IEventProducer {
    std::vector<VQS::HistogramEvent> received;
    bool onHistogram(const VQS::NtfEvent<VQS::HistogramEvent>* event) {
        received.push_back(event->m_data);
        return true;
    }
};

// A fragment stage that writes the red channel as the measured level.
constexpr char kRedStage[] = R"(precision highp float;
varying vec2 textureCoordinate;
uniform sampler2D inputImageTexture;
void main() { gl_FragColor = vec4(texture2D(inputImageTexture, textureCoordinate).r, 0.0, 0.0, 1.0); }
)";

class GlGrabHistogramFilter : public chain_test::GlEngineTest {
protected:
    void SetUp() override {
        GlEngineTest::SetUp();
        if (IsSkipped()) return;
        m_filter = makeFilter(64, 48);
        setFlat(100);
        m_events.InitEventSystem(&m_system);
        ASSERT_TRUE(m_events.addConsumerFunc(&HistogramEvents::onHistogram));
    }
    void TearDown() override {
        m_filter.reset();
        m_next.setInputTexture(nullptr, 0);
        m_frame = nullptr;
        GlEngineTest::TearDown();
    }
    std::unique_ptr<GrabHistogramFilter> makeFilter(unsigned w, unsigned h) {
        auto filter = std::make_unique<GrabHistogramFilter>();
        prepare(*filter, "histogram", w, h);
        filter->setEffectInterface(&m_effect);
        filter->setParam(new vqe_protocol_param_st());
        filter->setTextureSize(static_cast<int>(w), static_cast<int>(h));
        filter->addTarget(&m_next, 0);
        filter->InitEventSystem(&m_system);
        return filter;
    }
    // A frame of one grey level (red channel `red` with the kRedStage).
    void setFlat(unsigned char level, unsigned w = 64, unsigned h = 48) {
        std::vector<unsigned char> rgba(w * h * 4);
        for (size_t i = 0; i < rgba.size(); i += 4) {
            rgba[i] = rgba[i + 1] = rgba[i + 2] = level;
            rgba[i + 3] = 255;
        }
        m_frame = upload(rgba, w, h, "frame");
        m_filter->setInputTexture(m_frame.get(), 0);
    }
    void frame() { m_filter->processNewFrame(m_bundle, 0); }
    void calculation(const std::string& key, const std::string& stage) {
        auto* command = new GFCommandHistogramCalculation();
        command->name = key;
        command->fragShader = stage;
        m_filter->pushCommand(command);
    }
    // The first level whose cumulative value reached 1.
    static int stepLevel(const std::array<float, 256>& cdf) {
        for (int i = 0; i < 256; ++i)
            if (cdf[static_cast<size_t>(i)] >= 1.f - 1e-6f) return i;
        return -1;
    }
    // The alpha bytes of an A8 texture, sampled through a quad pass.
    std::vector<unsigned char> readAlpha(VRC::Texture* texture) {
        GrabCPUAlgorithm reader;
        reader.setTag("reader");
        reader.attachRenderEngine(m_engine.get());
        reader.downloadInputTexData(texture, static_cast<int>(texture->getWidth()),
                                    static_cast<int>(texture->getHeight()), -1);
        std::vector<unsigned char> alpha;
        const auto& pixels = reader.cpuImage().pixels;
        for (size_t i = 3; i < pixels.size(); i += 4) alpha.push_back(pixels[i]);
        return alpha;
    }

    std::vector<std::string> m_journal;
    protocol_test::ProbeNode m_next{"next", &m_journal};
    protocol_test::FakeEffect m_effect;
    VQS::VqeEventSystem m_system;
    HistogramEvents m_events;
    std::unique_ptr<GrabHistogramFilter> m_filter;
    VRC::SharePtr<VRC::Texture> m_frame;
    VRC::CBundle m_bundle;
};

TEST_F(GlGrabHistogramFilter, FlatFrameMapsLevelsAtOneTo255AndTheRestTo0) {
    m_filter->pushCommand(new GFCommandHistogram("lut"));
    frame();
    EXPECT_EQ(m_filter->getDownloadWidth(), 16);
    EXPECT_EQ(m_filter->getDownloadHeight(), 12);
    // Grey 100 is Y = 0.0627 + 0.85883 * 100 / 255 in studio range.
    const int level = stepLevel(m_filter->histogram());
    EXPECT_NEAR(level, 102, 1);
    auto* record = dynamic_cast<RCResultTexture*>(m_effect.cache.getRenderResult("lut").get());
    ASSERT_NE(record, nullptr);
    VRC::SharePtr<VRC::Texture> texture = record->getTexturePtr();
    ASSERT_TRUE(texture);
    ASSERT_EQ(texture->getWidth(), 256u);
    ASSERT_EQ(texture->getHeight(), 1u);
    const std::vector<unsigned char> alpha = readAlpha(texture.get());
    ASSERT_EQ(alpha.size(), 256u);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(alpha[static_cast<size_t>(i)], i >= level ? 255 : 0) << "level " << i;
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_EQ(m_journal.front(), "next input 0 frame");
    // The lookup texture keeps its first name; the record under a new name shares it.
    m_filter->pushCommand(new GFCommandHistogram("lut2"));
    frame();
    auto* second = dynamic_cast<RCResultTexture*>(m_effect.cache.getRenderResult("lut2").get());
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->getTexturePtr().get(), texture.get());
    m_filter.reset();
    EXPECT_FALSE(m_effect.cache.getRenderResult("lut"));
    EXPECT_FALSE(m_effect.cache.getRenderResult("lut2"));
}

TEST_F(GlGrabHistogramFilter, ReferenceBinsTakeEffectWhenBin255IsSet) {
    frame();  // initialises the reference
    const auto uniform = m_filter->refCDF();
    for (int i = 0; i < 255; ++i) m_filter->setRefHistogram(i < 128 ? 0.f : 1.f / 128.f, i);
    EXPECT_EQ(m_filter->refCDF(), uniform);
    m_filter->setRefHistogram(1.f / 128.f, 255);
    EXPECT_FLOAT_EQ(m_filter->refCDF()[127], 0.f);
    EXPECT_NEAR(m_filter->refCDF()[255], 1.f, 1e-6);
    m_filter->setRefHistogram(1.f, 256);  // outside the table: refused
    m_filter->setRefHistogram(1.f, -1);
}

TEST_F(GlGrabHistogramFilter, AveragesOverTheMeasurementsSoFar) {
    calculation("a", kRedStage);
    frame();
    setFlat(200);
    calculation("b", kRedStage);
    frame();
    ASSERT_EQ(m_filter->measurementCount(), 2);
    const auto& cdf = m_filter->histogram();
    // Half the mass at 100, half at 200.
    EXPECT_FLOAT_EQ(cdf[99], 0.f);
    EXPECT_FLOAT_EQ(cdf[100], 0.5f);
    EXPECT_FLOAT_EQ(cdf[199], 0.5f);
    EXPECT_FLOAT_EQ(cdf[200], 1.f);
    // Without averaging the last frame alone counts.
    m_filter->setCalAverageHistEnable(false);
    calculation("c", kRedStage);
    frame();
    EXPECT_FLOAT_EQ(m_filter->histogram()[100], 0.f);
}

TEST_F(GlGrabHistogramFilter, AnEmptyStageKeepsTheCustomOne) {
    calculation("custom", kRedStage);
    frame();
    calculation("again", "");
    frame();
    EXPECT_EQ(m_filter->fragmentShader(), kRedStage);
    EXPECT_EQ(stepLevel(m_filter->histogram()), 100);  // the red channel, not Y
}

TEST_F(GlGrabHistogramFilter, EventCarriesTheCumulativeValuesAndACutKey) {
    // A ramp so many levels are populated.
    m_frame = upload(chain_test::pattern(64, 48), 64, 48, "ramp");
    m_filter->setInputTexture(m_frame.get(), 0);
    const std::string longKey(300, 'k');
    calculation(longKey, "");
    frame();
    m_system.processNtf(100);
    ASSERT_EQ(m_events.received.size(), 1u);
    const VQS::HistogramEvent& event = m_events.received[0];
    for (int i = 1; i < 256; ++i) ASSERT_GE(event.hueHistogram[i], event.hueHistogram[i - 1]) << i;
    EXPECT_NEAR(event.hueHistogram[255], 1.f, 1e-6);
    EXPECT_EQ(std::string(event.key), std::string(255, 'k'));
}

TEST_F(GlGrabHistogramFilter, AFilterSmallerThanFourPixelsMeasuresNothing) {
    m_filter = makeFilter(3, 3);
    setFlat(100, 3, 3);
    m_filter->pushCommand(new GFCommandHistogram("lut"));
    calculation("k", "");
    frame();
    m_system.processNtf(100);
    EXPECT_EQ(m_filter->measurementCount(), 0);
    EXPECT_TRUE(m_events.received.empty());
    EXPECT_FALSE(m_effect.cache.getRenderResult("lut"));
    EXPECT_EQ(m_journal.back(), "next process 0");  // the frame still went on
}

}  // namespace
