// The brush filter's gestures, switches and touch mapping, events from the
// bus, and the touch interaction of the stroke manager.  Nothing here draws.
#include <gtest/gtest.h>

#include <memory>

#include "effect/Features/Brush2D/filter/Brush2DFilter.h"
#include "effect/Features/Brush2D/filter/Brush2DInteraction.h"
#include "effect/Features/Brush2D/model/Brush2DLayer.h"
#include "effect/Features/Brush2D/model/Brush2DStroke.h"
#include "effect/Features/Brush2D/model/Brush2DStrokeManager.h"
#include "effect/api/vqe_effect_composer_api.h"
#include "effect/api/vqe_effect_touch.h"
#include "effect/effect_framework/event/VqeEventSystem.h"
#include "foundation/log/VQELog.h"
#include "render_core/testing/LogCapture.h"

namespace {

using VQE::Brush2DFilter;
using VRC::Vec2;

VQS::NtfEvent<vqe_manipulate_data_st> manipulation(int32_t type, float x, float y, int32_t value = 0) {
    vqe_manipulate_data_st m{};
    m.type = type;
    m.x = x;
    m.y = y;
    m.value = value;
    return VQS::NtfEvent<vqe_manipulate_data_st>(m);
}

VQS::NtfEvent<vqe_touchs_t> touch(int32_t type, float x, float y) {
    vqe_touchs_t t{};
    t.type = type;
    t.count = 1;
    t.touches[0].x = x;
    t.touches[0].y = y;
    return VQS::NtfEvent<vqe_touchs_t>(t);
}

size_t rawPoints(const Brush2DFilter& f) {
    VQE::Brush2DStroke* s = f.getLayer()->getActiveStroke();
    return s && s->getPath() ? s->getPath()->getRawPoints().size() : 0;
}

TEST(Brush2DFilterGestures, APanBeforeTouchDownAppendsNothing) {
    Brush2DFilter f(2, false, true, false);
    f.setEnabled(true);
    const auto pan = manipulation(4, 0.5f, 0.5f);
    EXPECT_TRUE(f.handleManipulateEvent(&pan));
    EXPECT_EQ(f.getAllStrokeCount(), 0);
    const auto down = manipulation(0, 0.2f, 0.2f);
    f.handleManipulateEvent(&down);
    f.handleManipulateEvent(&pan);
    const auto press = manipulation(7, 0.6f, 0.5f);
    f.handleManipulateEvent(&press);
    EXPECT_EQ(f.getAllStrokeCount(), 1);
    EXPECT_EQ(rawPoints(f), 3u);
}

TEST(Brush2DFilterGestures, OutputModeZeroFinishesAfterTheNextRender) {
    for (int32_t mode : {0, 2}) {
        Brush2DFilter f(mode, false, true, false);
        f.setEnabled(true);
        const auto down = manipulation(0, 0.2f, 0.2f);
        const auto up = manipulation(2, 0.3f, 0.2f, 0);
        f.handleManipulateEvent(&down);
        f.handleManipulateEvent(&up);
        EXPECT_NE(f.getLayer()->getActiveStroke(), nullptr) << mode;  // not before the render
        f.render();
        EXPECT_EQ(f.getLayer()->getActiveStroke() == nullptr, mode == 0) << mode;
        EXPECT_EQ(f.getAllStrokeCount(), 1) << mode;
    }
    // An ending state other than 0, 2 or 5 keeps the stroke.
    Brush2DFilter f(0, false, true, false);
    f.setEnabled(true);
    const auto down = manipulation(0, 0.2f, 0.2f);
    const auto up = manipulation(2, 0.3f, 0.2f, 1);
    f.handleManipulateEvent(&down);
    f.handleManipulateEvent(&up);
    f.render();
    EXPECT_NE(f.getLayer()->getActiveStroke(), nullptr);
}

TEST(Brush2DFilterGestures, ATouchEndIsReportedOnceAndLeavesADot) {
    Brush2DFilter f(2, false, true, false);
    f.setEnabled(true);
    EXPECT_EQ(f.checkTouchState(), -1);
    const auto moved = touch(1, 0.5f, 0.5f);
    EXPECT_FALSE(f.handleTouchEvent(&moved));
    EXPECT_EQ(f.checkTouchState(), 1);
    const auto ended = touch(2, 0.5f, 0.5f);
    EXPECT_TRUE(f.handleTouchEvent(&ended));
    EXPECT_EQ(f.checkTouchState(), 2);
    EXPECT_EQ(f.checkTouchState(), -1);
    EXPECT_EQ(rawPoints(f), 1u);
}

TEST(Brush2DFilterGestures, ADisabledFilterOnlyLogs) {
    Brush2DFilter f(2, false, true, false);
    f.setEnabled(true);
    const auto down = manipulation(0, 0.2f, 0.2f);
    f.handleManipulateEvent(&down);
    f.setEnabled(false);
    calv_test::LogCapture log;
    const auto ended = touch(2, 0.5f, 0.5f);
    const auto pan = manipulation(4, 0.5f, 0.5f);
    EXPECT_FALSE(f.handleTouchEvent(&ended));
    EXPECT_FALSE(f.handleManipulateEvent(&pan));
    EXPECT_FALSE(f.clearAllStrokes());
    EXPECT_FALSE(f.undoLastStroke());
    EXPECT_FALSE(f.redoNextStroke());
    EXPECT_EQ(log.count("disabled interaction"), 5) << log.text();
    EXPECT_EQ(f.getAllStrokeCount(), 1);
    EXPECT_EQ(rawPoints(f), 1u);
    EXPECT_EQ(f.checkTouchState(), 0);
}

TEST(Brush2DFilterGestures, TouchesAreFittedToSixteenByNine) {
    const float k = 16.0f / 9.0f;
    struct Case {
        unsigned w, h;
        Vec2 touch, expected;
    } cases[] = {
        // Tall (r = 3 > 16/9): x is widened, y spans -1..1.
        {100, 300, Vec2(0.5f, 0.25f), Vec2(0.0f, -0.5f)},
        {100, 300, Vec2(1.0f, 1.0f), Vec2(3.0f / k, 1.0f)},
        // Wide (r = 1/3): y is widened, x spans -1..1.
        {300, 100, Vec2(0.25f, 0.5f), Vec2(-0.5f, 0.0f)},
        {300, 100, Vec2(1.0f, 1.0f), Vec2(1.0f, k * 3.0f)},
    };
    for (const Case& c : cases) {
        Brush2DFilter f(2, true, true, false);
        f.setViewport(VRC::Viewport(0, 0, c.w, c.h));
        const Vec2 p = f.touchToStroke(c.touch);
        EXPECT_NEAR(p.x, c.expected.x, 1e-5f) << c.w << "x" << c.h;
        EXPECT_NEAR(p.y, c.expected.y, 1e-5f) << c.w << "x" << c.h;
    }
    Brush2DFilter plain(2, false, true, false);
    plain.setViewport(VRC::Viewport(0, 0, 100, 300));
    const Vec2 p = plain.touchToStroke(Vec2(1.0f, 0.0f));
    EXPECT_EQ(p, Vec2(1.0f, -1.0f));
}

TEST(Brush2DFilterGestures, TheViewportShrinksByTheScaleButNotBelowTheMinimum) {
    struct Case {
        float scale;
        int32_t minSize;
        VRC::Viewport expected;
        float storedScale;
    } cases[] = {{1.0f, 500, VRC::Viewport(0, 0, 400, 200), 1.0f},
                 {0.5f, 0, VRC::Viewport(0, 0, 200, 100), 0.5f},
                 {0.25f, 100, VRC::Viewport(0, 0, 200, 100), 0.5f},
                 {0.25f, 1000, VRC::Viewport(0, 0, 400, 200), 1.0f}};
    for (const Case& c : cases) {
        Brush2DFilter f(2, false, true, false);
        VQE::Brush2DParametersSt p;
        p.viewportScale = c.scale;
        p.viewportMinSize = c.minSize;
        f.setParameters(p);
        f.setViewport(VRC::Viewport(0, 0, 400, 200));
        EXPECT_EQ(f.getViewport(), c.expected) << c.scale << " " << c.minSize;
        EXPECT_EQ(f.getParameters().viewportScale, c.storedScale);
    }
}

TEST(Brush2DFilterGestures, EventsOnTheBusReachTheFilter) {
    VQS::VqeEventSystem bus;
    Brush2DFilter f(2, false, true, false);
    f.setEnabled(true);
    f.InitEventSystem(&bus);
    ASSERT_TRUE(bus.ntfEvent(manipulation(0, 0.1f, 0.1f)));
    ASSERT_TRUE(bus.ntfEvent(manipulation(4, 0.4f, 0.1f)));
    ASSERT_TRUE(bus.ntfEvent(touch(2, 0.8f, 0.8f)));
    bus.processNtf(100);
    EXPECT_EQ(f.getAllStrokeCount(), 2);
    EXPECT_EQ(f.getLayer()->getHistorysCount(), 1);
    EXPECT_EQ(f.getLayer()->getStrokeByID(0)->getPath()->getRawPoints().size(), 2u);
    EXPECT_EQ(f.checkTouchState(), 2);
    // Leaving the bus withdraws both handlers.
    f.InitEventSystem(nullptr);
    bus.ntfEvent(touch(2, 0.5f, 0.5f));
    bus.processNtf(100);
    EXPECT_EQ(f.getAllStrokeCount(), 2);
}

TEST(Brush2DFilterGestures, ImportsOfMoreThan500StrokesChangeNothing) {
    Brush2DFilter f(2, false, true, false);
    f.setEnabled(true);
    const auto ended = touch(2, 0.5f, 0.5f);
    f.handleTouchEvent(&ended);
    std::vector<brush2d_stroke_st> records(501);
    vqe_brush2d_redo_undo_st in{};
    in.strokes = records.data();
    in.count = 501;
    EXPECT_FALSE(f.setRedoUndoParas(&in, false));
    EXPECT_EQ(f.getAllStrokeCount(), 1);
    EXPECT_FALSE(f.setRedoUndoParas(nullptr, false));
    EXPECT_FALSE(f.getRedoUndoParas(nullptr));
}

TEST(Brush2DInteractionTest, ATapLeavesOneStroke) {
    VQE::Brush2DStrokeManager manager;
    manager.startDrawingOnLayer("sticker");
    VQE::Brush2DInteraction interaction;
    interaction.setBrush2DManager(&manager);
    interaction.setEnabled(true);
    const auto ended = touch(2, 0.75f, 0.25f);
    EXPECT_TRUE(interaction.handleTouchEvent(&ended));
    EXPECT_EQ(manager.getActiveLayerStrokeCount(), 1);
    VQE::Brush2DStroke* s = manager.getLayerWithName("")->getActiveStroke();
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->getPath()->getRawPoints().size(), 1u);
    EXPECT_EQ(s->getPath()->getRawPoints()[0], Vec2(0.5f, -0.5f));
    // A drag: down, then pans append.
    const auto down = manipulation(0, 0.1f, 0.1f, 0);
    const auto pan = manipulation(4, 0.2f, 0.1f);
    interaction.handleManipulateEvent(&down);
    interaction.handleManipulateEvent(&pan);
    EXPECT_EQ(manager.getActiveLayerStrokeCount(), 2);
    EXPECT_EQ(manager.getLayerWithName("")->getActiveStroke()->getPath()->getRawPoints().size(), 2u);
}

TEST(Brush2DInteractionTest, DisabledOrWithoutAManagerItLogsAndChangesNothing) {
    VQE::Brush2DStrokeManager manager;
    manager.startDrawingOnLayer("sticker");
    const auto ended = touch(2, 0.5f, 0.5f);
    const auto down = manipulation(0, 0.5f, 0.5f);
    {
        VQE::Brush2DInteraction interaction;
        interaction.setBrush2DManager(&manager);
        calv_test::LogCapture log;
        EXPECT_FALSE(interaction.handleTouchEvent(&ended));
        EXPECT_FALSE(interaction.handleManipulateEvent(&down));
        EXPECT_EQ(log.count("disabled interaction"), 2) << log.text();
        EXPECT_EQ(log.levelOf("disabled interaction"), VQEBasic::VQELog::callbackLevel(6));
    }
    {
        VQE::Brush2DInteraction interaction;
        interaction.setEnabled(true);
        calv_test::LogCapture log;
        EXPECT_FALSE(interaction.handleTouchEvent(&ended));
        EXPECT_TRUE(log.contains("manager is null")) << log.text();
        EXPECT_EQ(log.levelOf("manager is null"), VQEBasic::VQELog::callbackLevel(6));
    }
    EXPECT_EQ(manager.getActiveLayerStrokeCount(), 0);
}

}  // namespace
