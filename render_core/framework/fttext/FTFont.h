#pragma once
// A FreeType font: one main face plus fallback faces, glyph outlines flattened
// into closed polylines, and the layout settings used to render whole strings
// into 8-bit coverage bitmaps.
//
// Ownership: the font owns its main face and every fallback face.  A font is
// used by one thread at a time; the process-wide FreeType library behind all
// fonts is created on first need and guarded, so fonts on different threads may
// open and close faces concurrently.

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "render_core/core/Vec2.h"
#include "render_core/framework/fttext/Font.h"
#include "render_core/framework/spatial/BoundingBox.h"

// FreeType handles, declared here so users of the font need no FreeType headers.
typedef struct FT_FaceRec_* FT_Face;
typedef struct FT_LibraryRec_* FT_Library;
typedef struct FT_Outline_ FT_Outline;

namespace VRC {

// Flattens a FreeType outline into closed polylines (first point not repeated),
// every point multiplied by scale.  Quadratic and cubic segments contribute
// steps - 1 interior points each.  Clears contours first.
void bezierOutline(const FT_Outline* outline, std::vector<std::vector<Vec2>>& contours, int steps,
                   float scale);

class FTFont : public Font {
public:
    FTFont();
    // The arguments are not used; the file is loaded by setFontFilePath.
    FTFont(const std::string& name, int size, int flags);
    ~FTFont() override;
    FTFont(const FTFont&) = delete;
    FTFont& operator=(const FTFont&) = delete;

    bool isEqual(Font* other) const override;
    void generate_bitmap(const std::string& text, unsigned char** pixels, int& width, int& height,
                         int flags) override;

    // Loads the main face.  On failure the font has no face and keeps the old path.
    bool setFontFilePath(const std::string& path, int faceIndex);
    const std::string& getFontFilePath() const { return m_fontFilePath; }
    int getFaceIndex() const { return m_faceIndex; }
    bool hasFace() const { return m_face != nullptr; }
    FT_Face getFace() const { return m_face; }
    bool setFontSize(int pixels);

    // Fallback faces, keyed by (path, face index).
    bool addFont(const std::string& path, int faceIndex);
    bool removeFont(const std::string& path, int faceIndex);
    size_t getFallbackCount() const { return m_fallbackFaces.size(); }

    // The glyph of charCode in font units scaled by fontSize * scale / unitsPerEM.
    bool generateOutline(const unsigned& charCode, int fontSize, int steps, float scale,
                         std::vector<std::vector<Vec2>>& contours, BoundingBox& box,
                         float& advance, int& orientation);
    // The glyph from the first listed fallback that has it.  Returns that
    // fallback's position in paths, 0 when none has it (the first fallback's
    // missing-glyph shape is returned), and -1 on error or without fallbacks.
    int generateOutlineMultiFont(const unsigned& charCode, int fontSize, int steps, float scale,
                                 const std::vector<std::string>& paths,
                                 const std::vector<int>& faceIndices,
                                 std::vector<std::vector<Vec2>>& contours, BoundingBox& box,
                                 float& advance, int& orientation);

    // Renders the text with the font's current size and layout settings into a
    // new[]-allocated width x height coverage bitmap owned by the caller.
    // False without a face, and when the text cannot be laid out (a glyph wider
    // than the line width); *pixels is then null and the sizes 0.
    bool generateBitmap(const unsigned char* utf8, int length, unsigned char** pixels, int& width,
                        int& height, int& lineCount);
    bool generateBitmap(const unsigned* codePoints, int count, unsigned char** pixels, int& width,
                        int& height, int& lineCount);

    void setLineWidth(int v) { m_lineWidth = v; }
    void setTextAlignment(int v) { m_textAlignment = v; }
    void setTextIndent(int v) { m_textIndent = v; }
    // Negative factors are ignored.
    void setLineHeight(float v) {
        if (v >= 0.0f) m_lineHeight = v;
    }
    void setLetterSpacing(int v) { m_letterSpacing = v; }
    void setSplit(int v) { m_split = v; }
    int getLineWidth() const { return m_lineWidth; }
    int getTextAlignment() const { return m_textAlignment; }
    int getTextIndent() const { return m_textIndent; }
    float getLineHeight() const { return m_lineHeight; }
    int getLetterSpacing() const { return m_letterSpacing; }
    int getSplit() const { return m_split; }

    // Decodes UTF-8 leniently: stray continuation bytes pass through as code
    // points, unfinished sequences are dropped.
    static std::vector<uint32_t> utf8toUtf32(const unsigned char* bytes, int length);

    static FT_Library m_Library;

private:
    std::string m_fontFilePath;
    int m_faceIndex = 0;
    int m_lineWidth = 500;
    int m_textAlignment = 0;
    int m_textIndent = 0;
    float m_lineHeight = 0.0f;
    int m_letterSpacing = 0;
    int m_split = 1;
    FT_Face m_face = nullptr;
    std::map<std::pair<std::string, int>, FT_Face> m_fallbackFaces;
};

}  // namespace VRC
