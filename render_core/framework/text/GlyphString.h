#pragma once
// A string on its way to a bitmap: code points split into runs of one script,
// shaped with HarfBuzz, rendered glyph by glyph with FreeType and broken into
// lines.  States only move forwards: 0 empty, 1 text set (init), 2 analysed,
// 3 shaped, 4 laid out; each step refuses to run from any other state.
// The face is not owned; glyph images live as long as the string.

#include <hb.h>

#include <cstdint>
#include <map>
#include <vector>

#include "render_core/framework/text/Bitmap.h"

typedef struct FT_FaceRec_* FT_Face;

namespace VRC {

struct RCRunInfo {
    int start = 0;  // first code point
    int end = 0;    // one past the last
    hb_buffer_t* buffer = nullptr;
    hb_direction_t direction = HB_DIRECTION_LTR;
    hb_script_t script = HB_SCRIPT_COMMON;
    unsigned glyphCount = 0;
    hb_glyph_info_t* glyphInfos = nullptr;
    hb_glyph_position_t* glyphPositions = nullptr;
};

// Whole pixels.
struct RCGeometry {
    int left = 0;  // bitmap left bearing
    int top = 0;   // bitmap top above the baseline
    int xOffset = 0;
    int yOffset = 0;
    int xAdvance = 0;
    int yAdvance = 0;
    // The shaper's own placement in 26.6 pixels, kerning included (xAdvance
    // above is the hinted glyph advance).
    int shapedXAdvance = 0;
    int shapedXOffset = 0;
    int shapedYOffset = 0;
};

struct RCLineInfo {
    int start = 0;   // first glyph
    int end = 0;     // one past the last
    int width = 0;   // ink width
    int height = 0;
    int top = 0;     // highest glyph top above the baseline
    int bottom = 0;  // lowest glyph bottom, 0 or below
    int left = 0;    // leftmost ink x
};

class GlyphString {
public:
    enum State { EMPTY = 0, TEXT_SET = 1, ANALYSED = 2, SHAPED = 3, LAID_OUT = 4 };

    GlyphString() = default;
    ~GlyphString();
    GlyphString(const GlyphString&) = delete;
    GlyphString& operator=(const GlyphString&) = delete;

    // Replaces any earlier contents.  False (state 0) for an empty text.
    bool init(const unsigned* codePoints, int count, FT_Face face, int lineWidth, int letterSpacing,
              int split, int textIndent);
    // Scripts per code point and runs of one script; the second flag is unused.
    bool analyze(bool resolveScripts, bool unused);
    // The direction analyze gives every run (left to right unless set; the
    // string does no bidirectional analysis of its own).  Right-to-left runs
    // come out of shaping in visual order.
    void setDirection(hb_direction_t direction) { m_direction = direction; }
    // loadImages false keeps the glyph images out (for measuring only).
    bool shapeHarfBuzz(bool loadImages = true);
    void loadGlyphImages();
    // False in state 0 and when one glyph alone is wider than the line width.
    bool layout();
    RCLineInfo newLine(int start, int end) const;
    void clearGlyph(int i);

    const _Bitmap* image(int i) const;
    int metricsHeight() const;
    int metricsAscender() const;

    int state() const { return m_state; }
    int glyphCount() const { return m_glyphCount; }
    int letterSpacing() const { return m_letterSpacing; }
    const std::vector<RCLineInfo>& lines() const { return m_lines; }
    const std::vector<RCRunInfo>& runs() const { return m_runs; }
    const std::vector<uint32_t>& glyphIndices() const { return m_glyphIndices; }
    const std::vector<uint32_t>& glyphCharacters() const { return m_glyphCharacters; }
    // The code point index each glyph comes from (its cluster), after shaping.
    const std::vector<int>& glyphClusters() const { return m_glyphClusters; }
    const std::vector<RCGeometry>& geometries() const { return m_geometries; }
    const std::vector<hb_script_t>& scripts() const { return m_scripts; }

private:
    void release();

    int m_glyphCount = 0;
    int m_state = EMPTY;
    int m_lineWidth = 0;
    int m_letterSpacing = 0;
    int m_textIndent = 0;
    int m_split = 1;
    hb_direction_t m_direction = HB_DIRECTION_LTR;
    FT_Face m_face = nullptr;
    std::vector<uint32_t> m_codePoints;
    std::vector<RCLineInfo> m_lines;
    std::vector<RCRunInfo> m_runs;
    std::vector<uint32_t> m_glyphIndices;
    std::vector<uint32_t> m_glyphCharacters;
    std::vector<int> m_glyphClusters;
    std::map<uint32_t, _Bitmap*> m_glyphImages;
    std::vector<RCGeometry> m_geometries;
    std::vector<hb_script_t> m_scripts;
};

}  // namespace VRC
