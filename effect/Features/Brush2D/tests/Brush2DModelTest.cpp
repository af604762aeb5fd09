// The stroke model without drawing: how touch points become samples for each
// curve, what each frame uploads, the layer's undo and redo, the stroke
// manager, and the fixed-width record text with its export and import.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "effect/Features/Brush2D/filter/Brush2DFilter.h"
#include "effect/Features/Brush2D/model/Brush2DLayer.h"
#include "effect/Features/Brush2D/model/Brush2DRecord.h"
#include "effect/Features/Brush2D/model/Brush2DStroke.h"
#include "effect/Features/Brush2D/model/Brush2DStrokeManager.h"
#include "effect/api/vqe_effect_composer_api.h"
#include "render_core/testing/LogCapture.h"

namespace {

using VQE::Brush2DLayer;
using VQE::Brush2DParametersSt;
using VQE::Brush2DStroke;
using VRC::Vec2;

// 200 x 100 px: one unit of x is 100 px, one of y 50 px.
const Vec2 kResolution(200.0f, 100.0f);

enum class Curve { Default, Quadratic, Sticker };

Brush2DParametersSt params(Curve curve, float spacing, float speed = 0.0f) {
    Brush2DParametersSt p;
    p.strokeStep = spacing;
    p.speedInfluence = speed;
    if (curve == Curve::Quadratic) p.curveType = 1;
    if (curve == Curve::Sticker) p.brushType = 4;
    return p;
}

std::unique_ptr<Brush2DStroke> strokeOf(const Brush2DParametersSt& p, const std::vector<Vec2>& points,
                                        bool recording = false) {
    auto s = std::make_unique<Brush2DStroke>(recording);
    s->setParameters(p);
    s->setNoiseSeed(7);
    for (const Vec2& v : points) s->appendPoint(v);
    return s;
}

// ------------------------------------------------------------ sampling

TEST(Brush2DSampling, ATapGivesOneSampleAtThePoint) {
    struct Case {
        Curve curve;
        float speed;
        float size;
    } cases[] = {{Curve::Default, 1.0f, 0.6f}, {Curve::Default, 0.0f, 1.0f}, {Curve::Quadratic, 0.0f, 1.0f},
                 {Curve::Sticker, 0.0f, 1.0f}};
    for (const Case& c : cases) {
        auto s = strokeOf(params(c.curve, 0.0f, c.speed), {Vec2(0.25f, -0.5f)});
        s->generateWithResolution(kResolution);
        ASSERT_EQ(s->sampleCount(), 1) << static_cast<int>(c.curve);
        EXPECT_NEAR(s->positions()[0].x, 0.25f, 1e-6f);
        EXPECT_NEAR(s->positions()[0].y, -0.5f, 1e-6f);
        EXPECT_NEAR(s->sizes()[0], c.size, 1e-6f);
    }
}

TEST(Brush2DSampling, SegmentsGiveSamplesByTheirLength) {
    // Second point 37.5 px from the first; the quadratic curve halves it.
    const std::vector<Vec2> points = {Vec2(0.0f, 0.0f), Vec2(0.375f, 0.0f)};
    struct Case {
        Curve curve;
        float spacing;
        int samples;
    } cases[] = {
        {Curve::Default, 0.0f, 1 + 37},
        {Curve::Sticker, 0.0f, 1 + 37},
        {Curve::Quadratic, 0.0f, 1 + 18},
        // Closer than the spacing (or than 1 px): the second point is skipped.
        {Curve::Default, 40.0f, 1},
        {Curve::Quadratic, 40.0f, 1},
        {Curve::Sticker, 40.0f, 1},
    };
    for (const Case& c : cases) {
        auto s = strokeOf(params(c.curve, c.spacing), points);
        s->generateWithResolution(kResolution);
        EXPECT_EQ(s->sampleCount(), c.samples) << static_cast<int>(c.curve) << " spacing " << c.spacing;
    }
    auto close = strokeOf(params(Curve::Default, 0.0f), {Vec2(0.0f, 0.0f), Vec2(0.004f, 0.0f)});  // 0.4 px
    close->generateWithResolution(kResolution);
    EXPECT_EQ(close->sampleCount(), 1);
}

TEST(Brush2DSampling, TheQuadraticCurveCountsThePreviousSegmentToo) {
    // Third point: d = 25 px from the last sample, f = 37.5 px between the
    // control points: floor((d + f) / 2) samples.
    auto s = strokeOf(params(Curve::Quadratic, 0.0f), {Vec2(0, 0), Vec2(0.375f, 0)});
    s->generateWithResolution(kResolution);
    const int before = s->sampleCount();
    const Vec2 last = s->positions().back() * (kResolution / 2.0f);
    const Vec2 third(0.375f, 0.5f);
    const float d = last.distance(third * (kResolution / 2.0f));
    s->appendPoint(third);
    s->generateWithResolution(kResolution);
    EXPECT_EQ(s->sampleCount() - before, static_cast<int>((d + 37.5f) / 2.0f));
}

TEST(Brush2DSampling, SpeedShrinksSizesOnlyWhenItHasInfluence) {
    const std::vector<Vec2> points = {Vec2(-0.8f, 0), Vec2(-0.4f, 0.1f), Vec2(0.2f, -0.1f), Vec2(0.8f, 0.3f)};
    auto still = strokeOf(params(Curve::Default, 0.0f, 0.0f), points);
    still->generateWithResolution(kResolution);
    for (float size : still->sizes()) EXPECT_EQ(size, 1.0f);
    auto fast = strokeOf(params(Curve::Default, 0.0f, 1.0f), points);
    fast->generateWithResolution(kResolution);
    int smaller = 0;
    for (float size : fast->sizes()) smaller += size < 0.99f;
    EXPECT_GT(smaller, 0);
}

TEST(Brush2DSampling, ResolutionOrParameterChangesRegenerate) {
    const std::vector<Vec2> points = {Vec2(0, 0), Vec2(0.5f, 0)};
    auto s = strokeOf(params(Curve::Default, 0.0f), points);
    s->generateWithResolution(kResolution);
    EXPECT_EQ(s->sampleCount(), 1 + 50);
    s->generateWithResolution(kResolution * 2.0f);  // the same segment is now 100 px
    EXPECT_EQ(s->sampleCount(), 1 + 100);
    EXPECT_EQ(s->lastUploadFirst(), 0);
    EXPECT_EQ(s->lastUploadCount(), 101);
    s->setParameters(params(Curve::Quadratic, 0.0f));
    s->generateWithResolution(kResolution * 2.0f);
    EXPECT_EQ(s->sampleCount(), 1 + 50);
    EXPECT_EQ(s->incStarts(), (std::vector<int32_t>{0}));
}

TEST(Brush2DSampling, AnIncrementUploadsOnlyTheNewSamples) {
    // The spline runs one point behind the touches, and each point adds
    // floor(d) samples with d measured from the last sample.
    auto s = strokeOf(params(Curve::Default, 0.0f), {Vec2(0, 0), Vec2(0.2f, 0)});
    s->generateWithResolution(kResolution);
    EXPECT_EQ(s->lastUploadFirst(), 0);
    EXPECT_EQ(s->lastUploadCount(), 21);
    s->appendPoint(Vec2(0.3f, 0));
    s->generateWithResolution(kResolution);
    EXPECT_EQ(s->sampleCount(), 21 + 30);
    EXPECT_EQ(s->lastUploadFirst(), 21);
    EXPECT_EQ(s->lastUploadCount(), 30);
    EXPECT_EQ(s->incStarts(), (std::vector<int32_t>{0, 21}));
    // Nothing new: no generation, and the increments stay as they are.
    s->generateWithResolution(kResolution);
    EXPECT_EQ(s->incStarts(), (std::vector<int32_t>{0, 21}));
    // A point closer than the spacing adds no sample: the last one is drawn
    // again, but recorded only once.
    auto r = strokeOf(params(Curve::Default, 5.0f), {Vec2(0, 0), Vec2(0.2f, 0)}, true);
    r->generateWithResolution(kResolution);
    const int before = r->sampleCount();
    r->appendPoint(r->positions().back() + Vec2(0.01f, 0.0f));  // 1 px from the last sample
    r->generateWithResolution(kResolution);
    EXPECT_EQ(r->sampleCount(), before);
    EXPECT_EQ(r->lastUploadFirst(), before - 1);
    EXPECT_EQ(r->record().size(), 49u * static_cast<size_t>(before));
}

TEST(Brush2DSampling, TheStickerCurveOrientsSamplesAlongThePath) {
    Brush2DParametersSt p = params(Curve::Sticker, 0.0f);
    p.useOrientation = true;
    const std::vector<Vec2> path = {Vec2(-0.6f, 0.0f), Vec2(-0.2f, 0.0f), Vec2(0.2f, 0.0f), Vec2(0.6f, 0.0f)};
    auto s = strokeOf(p, path);
    s->generateWithResolution(kResolution);
    ASSERT_GT(s->sampleCount(), 40);
    // Each direction points from the previous sample to this one.
    for (int i = 1; i < s->sampleCount(); ++i) {
        const float dx = s->positions()[i].x - s->positions()[i - 1].x;
        if (std::fabs(dx) < 1e-4f) continue;
        EXPECT_NEAR(s->directions()[i].x, dx > 0 ? 1.0f : -1.0f, 1e-4f) << i;
        EXPECT_NEAR(s->directions()[i].y, 0.0f, 1e-4f) << i;
    }
    EXPECT_EQ(s->directions()[0], s->directions()[1]);  // the first copies the second
    // With noise the directions scatter, reproducibly for one seed.
    p.noiseInfluence = 0.5f;
    auto a = strokeOf(p, path);
    auto b = strokeOf(p, path);
    a->generateWithResolution(kResolution);
    b->generateWithResolution(kResolution);
    bool scattered = false;
    for (int i = 1; i < a->sampleCount(); ++i) {
        EXPECT_EQ(a->directions()[i], b->directions()[i]);
        scattered |= std::fabs(a->directions()[i].y) > 0.05f;
    }
    EXPECT_TRUE(scattered);
}

TEST(Brush2DSampling, EasingAndSplineEndpoints) {
    // Ten bisection steps resolve the input to 1/1024.
    EXPECT_NEAR(VQE::cubicBezier(0.0f, 1.0f, 0.61f, 0.8f, 0.0f), 0.0f, 3e-3f);
    EXPECT_NEAR(VQE::cubicBezier(0.0f, 1.0f, 0.61f, 0.8f, 1.0f), 1.0f, 3e-3f);
    EXPECT_GT(VQE::cubicBezier(0.0f, 1.0f, 0.61f, 0.8f, 0.5f), 0.5f);  // eases out
    EXPECT_NEAR(VQE::caluateHermite(0, 1, 2, 3, 0.0f), 1.0f, 1e-6f);
    EXPECT_NEAR(VQE::caluateHermite(0, 1, 2, 3, 1.0f), 2.0f, 1e-6f);
    EXPECT_NEAR(VQE::caluateHermite(0, 1, 2, 3, 0.5f), 1.5f, 1e-6f);
}

// --------------------------------------------------------------- layer

std::unique_ptr<Brush2DStroke> tapAt(float x) { return strokeOf(Brush2DParametersSt(), {Vec2(x, 0.0f)}); }

TEST(Brush2DLayerTest, UndoRedoAndNewStrokes) {
    Brush2DLayer layer(2);
    std::vector<Brush2DStroke*> made;
    for (float x : {-0.5f, 0.0f, 0.5f}) {
        auto s = tapAt(x);
        made.push_back(s.get());
        layer.push(std::move(s));
    }
    EXPECT_EQ(layer.getStrokesCount(), 3);
    EXPECT_EQ(layer.getActiveStroke(), made[2]);
    layer.pop();
    layer.pop();
    // Undone strokes sit on the redo stack in reverse: the top is the last undone.
    ASSERT_EQ(layer.getUndosCount(), 2);
    EXPECT_EQ(layer.getUndoByID(0), made[2]);
    EXPECT_EQ(layer.getUndoByID(1), made[1]);
    EXPECT_EQ(layer.getStrokesCount(), 1);
    layer.push(nullptr);
    EXPECT_EQ(layer.getHistorysCount(), 2);
    EXPECT_EQ(layer.getStrokeByID(1), made[1]);
    EXPECT_EQ(layer.getUndosCount(), 1);
    layer.push(tapAt(0.9f));
    EXPECT_EQ(layer.getUndosCount(), 0);
    layer.push(nullptr);  // nothing to redo
    EXPECT_EQ(layer.getStrokesCount(), 3);
    layer.clear();
    EXPECT_TRUE(layer.isEmpty());
    EXPECT_EQ(layer.getUndosCount(), 0);
    layer.pop();  // nothing to undo
    EXPECT_TRUE(layer.isEmpty());
}

TEST(Brush2DLayerTest, OverlapIsStrictlyInsideTheRectangle) {
    Brush2DLayer layer(2);
    auto s = tapAt(0.0f);  // the centre: 0.5, 0.5 of the canvas
    s->generateWithResolution(kResolution);
    layer.push(std::move(s));
    const struct {
        float rect[4];
        bool inside;
    } cases[] = {{{0.4f, 0.4f, 0.6f, 0.6f}, true},
                 {{0.5f, 0.4f, 0.6f, 0.6f}, false},
                 {{0.0f, 0.0f, 0.3f, 0.3f}, false},
                 {{0.0f, 0.0f, 1.0f, 1.0f}, true}};
    for (const auto& c : cases) EXPECT_EQ(layer.doBrushesOverlap(c.rect), c.inside) << c.rect[0];
    layer.finish();
    EXPECT_EQ(layer.getActiveStroke(), nullptr);
    EXPECT_TRUE(layer.doBrushesOverlap(cases[0].rect));
}

TEST(Brush2DLayerTest, MoreThan500RecordsAreRefused) {
    Brush2DLayer layer(2);
    std::vector<brush2d_stroke_st> records(501);
    EXPECT_FALSE(layer.setStrokeIncrementally(records.data(), 501));
    EXPECT_TRUE(layer.isEmpty());
}

TEST(Brush2DStrokeManagerTest, OneLayerCreateAppendEndAndUndo) {
    VQE::Brush2DStrokeManager manager;
    EXPECT_EQ(manager.getLayerWithName("a"), manager.getLayerWithName("b"));
    manager.createStrokeOnActiveLayer();  // no active layer: nothing
    EXPECT_EQ(manager.getActiveLayerStrokeCount(), 0);
    EXPECT_EQ(manager.getAllStrokeCount(), 0);
    manager.startDrawingOnLayer("any");
    manager.createStrokeOnActiveLayer();
    manager.appendPointOnLastStroke(Vec2(0.1f, 0.2f));
    manager.appendPointOnLastStroke(Vec2(0.3f, 0.2f));
    EXPECT_EQ(manager.getActiveLayerStrokeCount(), 1);
    Brush2DStroke* s = manager.getLayerWithName("x")->getActiveStroke();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->getPath()->getRawPoints().size(), 2u);
    EXPECT_FALSE(s->isRecording());
    manager.endDrawingOnLayer("any");
    EXPECT_EQ(manager.getActiveLayerStrokeCount(), 0);
    EXPECT_EQ(manager.getAllStrokeCount(), 1);
    manager.startDrawingOnLayer("other");
    manager.undoLastStroke();
    EXPECT_EQ(manager.getActiveLayerStrokeCount(), 0);
    EXPECT_EQ(manager.getAllStrokeCount(), 0);
}

// --------------------------------------------------------------- record

TEST(Brush2DRecordText, CellsAreExactly49CharactersAndReadBack) {
    const float values[][5] = {{0.25f, -0.5f, 1.0f, 1.0f, 0.0f},
                               {-1.0f, 1.0f, 0.6f, -0.70710677f, 0.70710677f},
                               {12.5f, -99.0f, 10.5f, 0.0f, -1.0f}};
    for (const auto& v : values) {
        const std::string cell = VQE::brush2dRecordCell(v[0], v[1], v[2], v[3], v[4]);
        ASSERT_EQ(cell.size(), VQE::BRUSH2D_CELL_WIDTH) << cell;
        float back[5];
        VQE::brush2dParseCell(cell.c_str(), back);
        for (int i = 0; i < 5; ++i) EXPECT_NEAR(back[i], v[i], 0.006f) << cell << " field " << i;
    }
}

TEST(Brush2DRecordText, WildValuesStayInsideTheirCell) {
    const float nan = std::nanf("");
    const float wild[][5] = {{1e30f, -1e30f, 1e20f, -1e9f, 1e9f}, {nan, nan, nan, nan, nan}};
    for (const auto& v : wild) {
        const std::string cell = VQE::brush2dRecordCell(v[0], v[1], v[2], v[3], v[4]);
        ASSERT_EQ(cell.size(), VQE::BRUSH2D_CELL_WIDTH) << cell;
        float back[5];
        VQE::brush2dParseCell(cell.c_str(), back);
        for (float b : back) EXPECT_LE(std::fabs(b), 1000.0f) << cell;
    }
}

// An exported stroke: the record the app gets back from a filter.
struct Exported {
    vqe_brush2d_redo_undo_st state{};
    ~Exported() {
        std::free(state.state);
        std::free(state.active.points);
    }
};

TEST(Brush2DRecordText, AStrokeWithoutANewRunHasTheHeaderOfOneRunAtZero) {
    VQE::Brush2DFilter filter(2, false, true, false);
    filter.setEnabled(true);
    filter.createStrokeOnLayer();
    filter.appendPointOnLastStroke(Vec2(0.5f, 0.5f));
    filter.appendPointOnLastStroke(Vec2(0.6f, 0.5f));
    filter.getLayer()->getActiveStroke()->generateWithResolution(kResolution);
    filter.getLayer()->setName("state text");
    Exported out;
    ASSERT_TRUE(filter.getRedoUndoParas(&out.state));
    EXPECT_STREQ(out.state.state, "state text");
    const int count = filter.getLayer()->getActiveStroke()->sampleCount();
    EXPECT_EQ(out.state.active.count, count);
    ASSERT_NE(out.state.active.points, nullptr);
    const std::string text = out.state.active.points;
    EXPECT_EQ(text.substr(0, 10), "    1    0");
    EXPECT_EQ(text.size(), 10 + 49u * static_cast<size_t>(count));
    // A second get replaces both texts (the first ones are freed, not leaked).
    ASSERT_TRUE(filter.getRedoUndoParas(&out.state));
    EXPECT_EQ(std::string(out.state.active.points), text);
}

// A live stroke drawn in two increments whose second one started a new run.
std::unique_ptr<Brush2DStroke> twoRunStroke() {
    auto s = std::make_unique<Brush2DStroke>(true);
    s->setNoiseSeed(1);
    s->appendPoint(Vec2(-0.5f, 0.0f));
    s->appendPoint(Vec2(0.0f, 0.0f));
    s->generateWithResolution(kResolution);
    s->pushIncFlag(false);
    s->appendPoint(Vec2(0.0f, 0.5f));
    s->generateWithResolution(kResolution);
    s->pushIncFlag(true);
    s->pushSwapIndex();
    return s;
}

TEST(Brush2DRecordText, ExportThenImportRestoresSamplesAndRuns) {
    VQE::Brush2DFilter source(2, false, true, false);
    source.setEnabled(true);
    source.getLayer()->push(twoRunStroke());
    source.getLayer()->setName("session 7");
    const Brush2DStroke* drawn = source.getLayer()->getActiveStroke();
    ASSERT_EQ(drawn->swapStarts().size(), 2u);
    const int32_t boundary = drawn->swapStarts()[1];
    Exported out;
    ASSERT_TRUE(source.getRedoUndoParas(&out.state));

    VQE::Brush2DFilter target(2, false, true, false);
    target.getLayer()->push(tapAt(0.9f));  // replaced: not appending
    vqe_brush2d_redo_undo_st in{};
    in.state = out.state.state;
    in.strokes = &out.state.active;
    in.count = 1;
    ASSERT_TRUE(target.setRedoUndoParas(&in, false));
    const auto& history = target.getLayer()->getAccumulatedStrokes();
    ASSERT_EQ(history.size(), 2u);  // one stroke per run
    EXPECT_EQ(target.getLayer()->getName(), "session 7");
    EXPECT_EQ(history[0]->sampleCount(), boundary);
    EXPECT_EQ(history[1]->sampleCount(), drawn->sampleCount() - boundary);
    for (int32_t i = 0; i < drawn->sampleCount(); ++i) {
        const Brush2DStroke& part = i < boundary ? *history[0] : *history[1];
        const int32_t k = i < boundary ? i : i - boundary;
        EXPECT_NEAR(part.positions()[k].x, drawn->positions()[i].x, 0.006f) << i;
        EXPECT_NEAR(part.positions()[k].y, drawn->positions()[i].y, 0.006f) << i;
        EXPECT_NEAR(part.sizes()[k], drawn->sizes()[i], 0.0006f) << i;
    }
    EXPECT_TRUE(history[0]->isFrozen());
    EXPECT_EQ(history[0]->getParameters().strokeSize, drawn->getParameters().strokeSize);
    // Appending imports the same runs again after what is there.
    ASSERT_TRUE(target.setRedoUndoParas(&in, true));
    EXPECT_EQ(target.getLayer()->getHistorysCount(), 4);
}

TEST(Brush2DRecordText, MalformedRecordsAreRefusedWhole) {
    // A good record of two samples, then broken copies of it.
    const std::string cells = VQE::brush2dRecordCell(0.1f, 0.2f, 1.0f, 1.0f, 0.0f) +
                              VQE::brush2dRecordCell(0.3f, 0.2f, 1.0f, 1.0f, 0.0f);
    std::string good = "    1    0" + cells;
    std::string shortText = "    1    0" + cells.substr(0, 60);
    std::string descending = "    2    1    0" + cells;
    std::string beyond = "    2    0    5" + cells;
    struct Case {
        const char* name;
        std::string* text;
        int32_t count;
    } cases[] = {{"short", &shortText, 2}, {"descending", &descending, 2}, {"beyond", &beyond, 2},
                 {"negative", &good, -1}};
    for (const Case& c : cases) {
        Brush2DLayer layer(2);
        brush2d_stroke_st records[2] = {};
        records[0].count = 2;
        records[0].points = good.data();
        records[1].count = c.count;
        records[1].points = c.text->data();
        calv_test::LogCapture log(6);
        EXPECT_FALSE(layer.setStrokeIncrementally(records, 2)) << c.name;
        EXPECT_EQ(layer.getHistorysCount(), 1) << c.name;  // the earlier record stays
        EXPECT_TRUE(log.contains("stroke record 1 refused")) << c.name << "\n" << log.text();
    }
}

TEST(Brush2DRecordText, AnOversizedValueIsExportedWithinItsCell) {
    auto s = std::make_unique<Brush2DStroke>(true);
    s->generateSubStroke({Vec2(1e7f, -3e6f)}, {1e9f}, {Vec2(1.0f, 0.0f)}, {0}, 0, 1, 0);
    brush2d_stroke_st record{};
    VQE::Brush2DFilter::Brush2DStroke_Convert2_brush2d_stroke(s.get(), &record);
    ASSERT_EQ(record.count, 1);
    ASSERT_NE(record.points, nullptr);
    EXPECT_EQ(std::strlen(record.points), 10 + 49u);
    Brush2DLayer layer(2);
    EXPECT_TRUE(layer.setStrokeIncrementally(&record, 1));
    ASSERT_EQ(layer.getHistorysCount(), 1);
    EXPECT_NEAR(layer.getStrokeByID(0)->positions()[0].x, 999.99f, 0.01f);
    std::free(record.points);
}

}  // namespace
