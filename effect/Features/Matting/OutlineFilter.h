#pragma once
// The outline filters: bands drawn along the person contour that the
// matting-contour module computes from the frame's matting mask.
// - OutlineFilter ("MattingTypeOutline") maps the frames of an image clip
//   onto quads the module lays along the contour (type 0: dashes of the
//   band, type 1: one quad per image).
// - OutlineUVFilter ("MattingTypeOutlineUV") builds the band itself from the
//   mask and draws one dash that travels along it, one period a frame.
// - OutlineSeqFilter ("MattingTypeOutlineSeq") colours the band between body
//   key points with line clips that grow over a range of frames.
// Frame thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "effect/Features/Base/VQEImageProcessFilter.h"
#include "render_core/core/Color.h"
#include "render_core/core/Vec2.h"
#include "render_core/core/Vec3.h"
#include "render_core/core/Vec4.h"

struct algorithm_result_matting_st;

namespace VRC {
class RenderState;
}

namespace VQE {

class OQTImageProcessor;
struct vqe_filter_matting_st;
struct vqe_matting_seq_line_st;

// Milliseconds of the filters' timers: the wall clock, or a fixed time a
// test sets.
class OutlineClock {
public:
    uint64_t now() const;
    void setFixedTime(int64_t ms) { m_fixed = ms; }

private:
    int64_t m_fixed = -1;
};

// A handle of the matting-contour module, created with the filter and
// released with it; null when the module is not there.
class OutlineContourHandle {
public:
    OutlineContourHandle();
    ~OutlineContourHandle();
    OutlineContourHandle(const OutlineContourHandle&) = delete;
    OutlineContourHandle& operator=(const OutlineContourHandle&) = delete;
    void* get() const { return m_handle; }

private:
    void* m_handle = nullptr;
};

// Both filters draw in display pixels and blend their premultiplied band
// over the copied frame.
void setUpOutlineState(VQEImageProcessFilter& filter, VRC::RenderState* state, bool needBlend, int width,
                       int height);

class OutlineFilter : public VQEImageProcessFilter {
public:
    OutlineFilter();
    ~OutlineFilter() override;
    const char* getClassName() const override { return "OutlineFilter"; }
    int32_t checkResExistOrLoaded() override { return RES_STATUS_READY; }
    void initialize() override;
    bool draw(VRC::CBundle& bundle) override;

    void setBorderWidth(int pixels) { m_borderWidth = pixels; }
    void setBorderLength(int pixels) { m_borderLength = pixels; }
    void setBorderHidden(bool hidden) { m_borderHidden = hidden; }
    void setBorderFrameLengthUnit(int units) { m_frameLengthUnit = units; }
    void setBorderFrameSpacingUnit(int units) { m_frameSpacingUnit = units; }
    // Selects clip `index` of the border record and takes its settings; an
    // index out of range is ignored.
    void setFrameClip(int index);
    // A negative count is ignored; otherwise the loop counter restarts.
    void setFrameLoopCount(int count);
    // Restarts the play time at now.
    void setFramePlayTime(int ms);
    void setContourType(int type) { m_contourType = type; }
    void setContourStable(float stable) { m_contourStable = stable; }

    int getBorderWidth() const { return m_borderWidth; }
    int getBorderLength() const { return m_borderLength; }
    bool getBorderHidden() const { return m_borderHidden; }
    int getBorderFrameLengthUnit() const { return m_frameLengthUnit; }
    int getBorderFrameSpacingUnit() const { return m_frameSpacingUnit; }
    int getFrameClip() const { return m_requestedClip; }
    int getPreparedClip() const { return m_preparedClip; }
    int getFrameLoopCount() const { return m_frameLoopCount; }
    int getFramePlayTime() const { return m_framePlayTime; }
    int getContourType() const { return m_contourType; }
    float getContourStable() const { return m_contourStable; }

    // Lays the band's triangles for this frame's result (positions in
    // display pixels, texture coordinates per image).
    virtual void updateVertex(const algorithm_result_matting_st* result);

    const std::vector<VRC::Vec3>& positions() const { return m_positions; }
    const std::vector<VRC::Vec2>& texCoords() const { return m_texCoords; }
    VRC::Vec2 scale() const { return VRC::Vec2(m_scaleX, m_scaleY); }
    OQTImageProcessor* sequence(int clip) const;
    OutlineClock& clock() { return m_clock; }
    // The display size the first draw would read.
    void setDisplaySizeForTest(int w, int h) {
        m_displayWidth = m_referenceWidth = w;
        m_displayHeight = m_referenceHeight = h;
    }
    // Frames this filter has drawn a band on.
    int drawnFrames() const { return m_drawn; }

protected:
    vqe_filter_matting_st* mattingRecord() const;
    // Two triangles of the quad p(b) … p(b+3) for image column i of L.
    void addDashQuad(const VRC::Vec3& p0, const VRC::Vec3& p1, const VRC::Vec3& p2, const VRC::Vec3& p3, int i,
                     int L);
    void installVertexSource();
    void setDisplayMatrix();

    int m_preparedClip = -1;
    int m_requestedClip = 0;
    int m_frameLoopCount = 0;
    int m_loopCounter = 0;
    uint64_t m_seenEnds = 0;
    int m_framePlayTime = 0;
    uint32_t m_playStart = 0;
    int m_displayWidth = 0;
    int m_displayHeight = 0;
    int m_borderWidth = 40;
    int m_borderLength = 10;
    bool m_borderHidden = false;
    int m_frameLengthUnit = 1;
    int m_frameSpacingUnit = 0;
    int m_contourType = 0;
    float m_contourStable = 0.98f;
    std::map<int, std::unique_ptr<OQTImageProcessor>> m_sequences;
    std::vector<VRC::Vec3> m_positions;
    std::vector<unsigned short> m_indices;
    std::vector<VRC::Vec2> m_texCoords;
    OutlineContourHandle m_contourHandle;
    std::vector<std::vector<float>> m_contours;
    bool m_firstDraw = true;
    int m_referenceWidth = 0;
    int m_referenceHeight = 0;
    float m_scaleX = 1.f;
    float m_scaleY = 1.f;
    bool m_borderSamplerAdded = false;
    int m_drawn = 0;
    OutlineClock m_clock;
};

class OutlineUVFilter : public OutlineFilter {
public:
    OutlineUVFilter();
    const char* getClassName() const override { return "OutlineUVFilter"; }
    void updateVertex(const algorithm_result_matting_st* result) override;
    int dashOffset() const { return m_dashOffset; }
    // The texture size the band is built at (the working size of the mask).
    void setWorkingSize(int width, int height) {
        m_workWidth = width;
        m_workHeight = height;
    }
    // The dash along an already built point list (outer, inner alternating).
    void updateDash(const std::vector<VRC::Vec2>& points);

private:
    int m_dashOffset = 0;
    int m_workWidth = 0;
    int m_workHeight = 0;
};

class OutlineSeqFilter : public VQEImageProcessFilter {
public:
    static constexpr int kMaxContours = 5;
    static constexpr int kKeys = 21;
    static constexpr int kRing = 100;

    OutlineSeqFilter();
    ~OutlineSeqFilter() override;
    const char* getClassName() const override { return "OutlineSeqFilter"; }
    int32_t checkResExistOrLoaded() override { return RES_STATUS_READY; }
    void initialize() override;
    bool draw(VRC::CBundle& bundle) override;

    // `clip` is not used: every line clip plays in turn.
    void play(int clip, int loops);
    void reset();

    // One contour of the module's key-point mode.
    struct Contour {
        std::vector<float> points;  // (x, y) pairs, edges alternating
        int person = 0;
        std::vector<int> keys;  // indices into the points, -1 when missing
        int count() const { return static_cast<int>(points.size() / 2); }
    };

    bool updateContour(VRC::CBundle& bundle);
    void updateKey2Index(const Contour& contour);
    void updateColor(int contour);
    bool updateVertex(const Contour& contour);
    void resetClips();
    static VRC::Vec3 getFilterRes(const float* points, int index, int count);
    // Moves the frame on after a drawn frame.
    void advanceFrame();
    // Reads the record (what the first draw does with an engine).
    void configure();

    bool playing() const { return m_playing; }
    int loopsLeft() const { return m_loopsLeft; }
    int frameIndex() const { return m_frameIndex; }
    int totalFrames() const { return m_totalFrames; }
    const VRC::Color* colorRing() const { return m_ring; }
    const int* keyTable(int person) const { return m_keyTables[person]; }
    const std::vector<Contour>& contours() const { return m_kept; }
    const std::vector<VRC::Vec3>& positions() const { return m_positions; }
    const std::vector<VRC::Vec4>& colors() const { return m_colors; }
    void setDisplaySize(int w, int h) {
        m_displayWidth = w;
        m_displayHeight = h;
    }
    OutlineClock& clock() { return m_clock; }
    int drawnFrames() const { return m_drawn; }

private:
    vqe_filter_matting_st* mattingRecord() const;
    void loopDone();

    int m_frameIndex = 0;
    int m_totalFrames = 0;
    uint64_t m_playStart = 0;
    float m_frameDuration = 0.f;
    bool m_timed = false;
    int m_borderWidth = 40;
    int m_borderLength = 10;
    float m_contourStable = 0.98f;
    float m_padShift = -0.5f;
    float m_smooth = 0.f;
    bool m_fixedKeypoints = false;
    bool m_playing = false;
    int m_loopsLeft = -1;
    int m_keyShift = 0;
    int m_displayWidth = 0;
    int m_displayHeight = 0;
    bool m_configured = false;
    bool m_firstDraw = true;
    VRC::Color m_ring[kRing];
    int m_keyTables[kMaxContours][kKeys];
    std::vector<std::unique_ptr<vqe_matting_seq_line_st>> m_lines;
    OutlineContourHandle m_contourHandle;
    std::vector<Contour> m_kept;
    std::vector<VRC::Vec3> m_positions;
    std::vector<VRC::Vec2> m_texCoords;
    std::vector<VRC::Vec4> m_colors;
    int m_drawn = 0;
    OutlineClock m_clock;
};

}  // namespace VQE
