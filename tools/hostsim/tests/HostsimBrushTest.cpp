// hostsim's --brush script through the real engine, on the 2D brush package
// and on a general effect with a brush pass: the wave and the line appear on
// the frames, the undo takes the line away and the redo brings it back as it
// was drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "extension/CalvorineEngine.h"
#include "tools/hostsim/BeautyEngine.h"
#include "tools/hostsim/FrameIO.h"
#include "tools/hostsim/HostRun.h"
#include "tools/hostsim/tests/HostsimTestSupport.h"

using namespace hostsim;

namespace {

class GlHostsimBrush : public hostsim_test::GlHostRunTest {
protected:
    void TearDown() override {
        tavro::rtc::extension::installEngineApi(nullptr);
        GlHostRunTest::TearDown();
    }
    void paintUndoAndRedo(const std::string& package, const char* outName);
};

// The largest luma difference of two frames.
int lumaDiff(const I420Frame& a, const I420Frame& b) {
    const size_t luma = static_cast<size_t>(a.width) * a.height;
    int worst = 0;
    for (size_t i = 0; i < luma; ++i) worst = std::max(worst, std::abs(int{a.data[i]} - int{b.data[i]}));
    return worst;
}

void GlHostsimBrush::paintUndoAndRedo(const std::string& package, const char* outName) {
    auto& plain = tavro::rtc::extension::calvorineEngine();
    BeautySettings settings;
    settings.brush = std::string(CALV_SOURCE_DIR) + package;
    BeautyEngine brush(plain, settings);
    tavro::rtc::extension::installEngineApi(&brush);
    Options o = hostsim_test::quietRun(outName);
    o.input.clear();  // the built-in pattern
    o.width = 160;
    o.height = 96;
    o.frames = 40;
    o.framesGiven = true;
    o.properties.push_back(hostsim_test::property(R"(vqe_effect_ai_init={"strModelDir": ")" + o.outDir +
                                                  R"(/models", "deviceName": "hostsim"})"));
    ASSERT_EQ(runHost(o), kExitOk);
    const auto frames = hostsim_test::readAll(o.outDir + "/output.y4m");
    ASSERT_EQ(frames.size(), 40u);
    EXPECT_EQ(lumaDiff(frames[0], frames[1]), 0);    // nothing painted yet
    EXPECT_GT(lumaDiff(frames[1], frames[21]), 50);  // the wave
    EXPECT_GT(lumaDiff(frames[21], frames[33]), 50); // and the line
    EXPECT_LE(lumaDiff(frames[36], frames[21]), 2);  // undone: the wave alone
    EXPECT_LE(lumaDiff(frames[39], frames[33]), 2);  // redone
}

TEST_F(GlHostsimBrush, TheScriptPaintsUndoesAndRedoes) {
    paintUndoAndRedo("/effect/Features/Brush2D/resources/brush2d", "brush_script");
}

TEST_F(GlHostsimBrush, TheScriptPaintsTheBrushPassOfAGeneralEffect) {
    paintUndoAndRedo("/effect/Features/GeneralEffect/resources/brush_paint", "brush_script_general");
}

}  // namespace
