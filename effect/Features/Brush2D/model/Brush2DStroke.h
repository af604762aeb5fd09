#pragma once
// One painted stroke: its raw touch path, the point-sprite samples made from
// it (position in normalised device coordinates, size factor, unit
// direction) and the bookkeeping that lets each frame draw only the new
// samples and lets a finished stroke be replayed increment by increment
// exactly as it was drawn.
//
// Sampling runs in pixels of the resolution handed to
// generateWithResolution (the canvas size); one of three curves is used: the
// default Catmull-Rom with speed-dependent sizes, a quadratic curve (curve
// type 1) and the sticker curve (brush type bit 4) with an orientation per
// sample.  A recording stroke also keeps its samples as fixed-width text for
// export.  Frame thread only.

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "effect/Features/Brush2D/model/AveragePositionFilter.h"
#include "effect/Features/Brush2D/model/Brush2DParameters.h"
#include "effect/Features/Brush2D/model/Brush2DPath.h"
#include "render_core/core/SharePtr.h"
#include "render_core/core/Vec2.h"

namespace VRC {
class RenderObject;
}

namespace VQE {

class StrokeListener;
class StrokeRenderer;

// The uniform Catmull-Rom segment from p1 to p2 at t in [0, 1].
float caluateHermite(float p0, float p1, float p2, float p3, float t);
// 3 c1 t (1-t)^2 + 3 c2 t^2 (1-t) + t^3.
float cubicBezierCalculate(float t, float c1, float c2);
// The easing y(x) of a cubic Bezier with x controls x1, x2 and y controls y1, y2.
float cubicBezier(float x1, float x2, float y1, float y2, float x);

class Brush2DStroke {
public:
    static constexpr int32_t CHANGE_POINTS = 1;
    static constexpr int32_t CHANGE_PARAMETERS = 2;
    static constexpr int32_t RECORD_RESERVE_STEP = 100000;

    explicit Brush2DStroke(bool recording = false);
    ~Brush2DStroke();
    Brush2DStroke(const Brush2DStroke&) = delete;
    Brush2DStroke& operator=(const Brush2DStroke&) = delete;

    void appendPoint(const VRC::Vec2& point);
    bool setPath(std::unique_ptr<Brush2DPath> path);
    void setParameters(const Brush2DParametersSt& params);
    const Brush2DParametersSt& getParameters() const { return m_params; }
    Brush2DPath* getPath() const { return m_path.get(); }
    VRC::RenderObject* getRenderObject() const { return m_renderObject.get(); }
    StrokeRenderer* getRenderer();

    // Sets the listed parameters and drops the mask and sticker textures; the
    // paths and the lone float are not used.
    void setParams(float strokeSize, float strokeStep, float featherSize, bool extraFlag, float speedInfluence,
                   float r, float g, float b, float a, const char* path1, const char* path2, float unused,
                   int32_t brushType, bool useOrientation);
    // Every parameter but the orientation angle and the three textures.
    void setParams(const Brush2DParametersSt& params);
    void setRGBA(float r, float g, float b, float a);

    void addStrokeListener(StrokeListener* listener);
    // Also freezes the stroke: a stroke nobody listens to is finished.
    void removeStrokeListener(StrokeListener* listener);

    void clearRenderObject();
    void clearRenderer();

    void generateWithResolution(const VRC::Vec2& resolution);
    // True when a sample lies strictly inside the rectangle (x0, y0, x1, y1 in 0..1).
    bool doBrushOverlap(const float* rect) const;

    // Replay support.
    void generateSubStroke(const std::vector<VRC::Vec2>& positions, const std::vector<float>& sizes,
                           const std::vector<VRC::Vec2>& directions, const std::vector<int32_t>& incStarts,
                           int32_t first, int32_t end, int32_t increment);
    void setUndoredoIncIdx(int32_t increment);
    bool getSwapFlag(int32_t increment) const;
    void pushIncFlag(bool flag) { m_incSwapFlags.push_back(flag); }
    // Starts a new run at the first sample of the last drawn increment.
    void pushSwapIndex();

    // Import: samples first .. end-1 from the cells of a record text whose
    // header is m_recordHeaderLength long.  The caller has checked the text
    // holds them.
    void setStrokePointsInfo(const char* record, int32_t first, int32_t end);

    const std::vector<VRC::Vec2>& positions() const { return m_positions; }
    const std::vector<float>& sizes() const { return m_sizes; }
    const std::vector<VRC::Vec2>& directions() const { return m_directions; }
    int32_t sampleCount() const { return static_cast<int32_t>(m_positions.size()); }
    const std::string& record() const { return m_record; }
    const std::vector<int32_t>& incStarts() const { return m_incStarts; }
    const std::vector<int32_t>& swapStarts() const { return m_swapStarts; }
    const std::vector<bool>& incSwapFlags() const { return m_incSwapFlags; }
    int32_t sampleCountAtLastDraw() const { return m_sampleCountAtLastDraw; }
    // First sample and count of what the last upload put into the render object.
    int32_t lastUploadFirst() const { return m_lastUploadFirst; }
    int32_t lastUploadCount() const { return m_lastUploadCount; }
    // Whether the last upload began a new increment of a live stroke.
    bool lastUploadStartedIncrement() const { return m_lastUploadStartedIncrement; }

    void setRecordHeaderLength(int32_t length) { m_recordHeaderLength = length; }
    bool isLive() const { return m_live; }
    void setLive(bool live) { m_live = live; }
    bool isFrozen() const { return m_frozen; }
    void setFirstSizeFixed(bool fixed) { m_firstSizeFixed = fixed; }
    bool isRecording() const { return m_recording; }
    // The sticker curve's orientation noise; seeded from the clock.
    void setNoiseSeed(uint32_t seed) { m_noise.seed(seed); }

private:
    struct Control {
        VRC::Vec2 p;
        float size = 1.0f;
    };

    void clearSamples();
    void incrementStep(const VRC::Vec2& resolution, size_t firstPoint);
    void defaultCurve(const VRC::Vec2& half, float spacing, size_t firstPoint);
    void quadraticCurve(const VRC::Vec2& half, float spacing, size_t firstPoint);
    void stickerCurve(const VRC::Vec2& half, float spacing, size_t firstPoint);
    void appendSample(const VRC::Vec2& position, float size, const VRC::Vec2& direction);
    void updateRenderObjectForPathFinish();
    void notifyData();

    Control m_ctrl[3];
    std::unique_ptr<Brush2DPath> m_path;
    Brush2DParametersSt m_params;
    VRC::Vec2 m_lastResolution{-1.0f, -1.0f};
    std::unique_ptr<StrokeRenderer> m_renderer;
    std::vector<VRC::Vec2> m_positions;
    std::vector<float> m_sizes;
    std::vector<VRC::Vec2> m_directions;
    std::string m_record;
    int32_t m_recordReserve = 0;
    std::vector<int32_t> m_incStarts;
    std::vector<int32_t> m_swapStarts{0};
    std::vector<bool> m_incSwapFlags;
    int32_t m_recordHeaderLength = 0;
    bool m_live = true;
    int32_t m_replayIncrement = 0;
    int32_t m_changes = CHANGE_POINTS | CHANGE_PARAMETERS;
    int32_t m_processedPoints = 0;
    int32_t m_sampleCountAtLastDraw = 0;
    bool m_frozen = false;
    bool m_firstSizeFixed = false;
    bool m_firstDirFixed = false;
    bool m_recording = false;
    VRC::SharePtr<VRC::RenderObject> m_renderObject;
    std::vector<StrokeListener*> m_listeners;
    std::unique_ptr<AveragePositionFilter> m_speedFilter;
    std::mt19937 m_noise;
    int32_t m_lastUploadFirst = 0;
    int32_t m_lastUploadCount = 0;
    bool m_lastUploadStartedIncrement = false;
};

}  // namespace VQE
