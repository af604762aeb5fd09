#include "render_core/framework/text/Text2DNormalLayoutEngine.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>

#include "foundation/log/VQELog.h"
#include "platform/text/Coverage.h"
#include "platform/text/FontLookup.h"
#include "platform/text/TextBreaks.h"
#include "render_core/framework/text/TextLayout.h"

namespace VQE {

namespace {

using platform::text::CoveragePlane;

// The layout rectangle's side: no whole-text bitmap is wider or taller.
constexpr int kLayoutSide = 2048;
// The atlas holds at most this many pixels.
constexpr long kAtlasPixels = 4194304;

std::string str(const char* s) { return s ? std::string(s) : std::string(); }

// Offsets and spacings beyond this many pixels only push text out of the
// bitmap; bounding them keeps every pen position far inside int.
constexpr float kFarOffset = 4096.0f;

// A style number made finite and bounded (NaN: 0).
float bounded(float v, float lo, float hi) { return std::isfinite(v) ? std::clamp(v, lo, hi) : (v > 0 ? hi : v < 0 ? lo : 0.0f); }

// The shadow under the text: the coverage moved by the offset and blurred,
// painted in the shadow colour weakened by the text's own alpha.
void paintWithShadow(uint8_t* bitmap, int channels, std::vector<uint8_t>& coverage, int width, int height,
                     const VQETextLayoutParam& style) {
    if (style.shadowRadius > 0.0f) {
        std::vector<uint8_t> shadow = coverage;
        CoveragePlane plane{shadow.data(), width, height};
        platform::text::shiftCoverage(plane, static_cast<int>(std::lround(bounded(style.shadowDx, -kFarOffset, kFarOffset))),
                                      static_cast<int>(std::lround(bounded(style.shadowDy, -kFarOffset, kFarOffset))));
        platform::text::blurCoverage(plane, style.shadowRadius);
        const uint32_t textAlpha = style.textColor & 0xFF;
        const uint32_t alpha = ((style.shadowColor & 0xFF) * textAlpha + 127) / 255;
        const uint32_t colour = (style.shadowColor & 0xFFFFFF00u) | alpha;
        if (channels == 4)
            platform::text::paintPremultiplied(bitmap, shadow.data(), width, height, colour);
        else
            platform::text::paintAlpha(bitmap, shadow.data(), width, height, colour);
    }
    if (channels == 4)
        platform::text::paintPremultiplied(bitmap, coverage.data(), width, height, style.textColor);
    else
        platform::text::paintAlpha(bitmap, coverage.data(), width, height, style.textColor);
}

// A zeroed bitmap filled with the background colour; null when it cannot be made.
uint8_t* newBitmap(int width, int height, int channels, uint32_t backColor) {
    auto* bitmap = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(width) * height, static_cast<size_t>(channels)));
    if (!bitmap) return nullptr;
    if (channels == 4)
        platform::text::fillPremultiplied(bitmap, width, height, backColor);
    else
        platform::text::fillAlpha(bitmap, width, height, backColor);
    return bitmap;
}

// At most `count` lines of `pitch` pixels within `room` pixels (a tiny pitch fits them all).
size_t linesWithin(size_t count, double room, float pitch) {
    if (!(pitch > 0.0f)) return count;
    const double fit = std::floor(room / static_cast<double>(pitch));
    return fit < static_cast<double>(count) ? static_cast<size_t>(fit) : count;
}

int layoutWidth(int lineWidth) { return lineWidth != 0 && lineWidth < kLayoutSide ? lineWidth : kLayoutSide; }

VRC::BreakMode wholeTextBreakMode(const VQETextLayoutParam& style) {
    switch (style.lineBreakMode) {
        case 1:
            return VRC::BreakMode::Characters;
        case 2:
        case 3:
        case 4:
            if (style.lineWidth != 0 && style.maxLine == 1)
                return style.lineBreakMode == 2 ? VRC::BreakMode::TruncateHead
                                                : style.lineBreakMode == 3 ? VRC::BreakMode::TruncateMiddle
                                                                           : VRC::BreakMode::TruncateTail;
            return VRC::BreakMode::Words;
        default:
            return VRC::BreakMode::Words;
    }
}

int strokeWidthOf(const VQETextLayoutParam& style) {
    // Truncated to whole pixels; wider strokes than this only fill the glyph box.
    return static_cast<int>(bounded(style.strokeWidth, 0.0f, 256.0f));
}

}  // namespace

std::unique_ptr<VRC::TextFont> chooseTextFont(const VQETextLayoutParam& style, TextFontUse use, bool* fromFile) {
    if (fromFile) *fromFile = false;
    const std::string family = str(style.familyName), folder = str(style.fontPath);
    const std::string system = platform::text::systemFontPath(use == TextFontUse::Atlas);
    if (!family.empty() && !folder.empty()) {
        std::string path = folder + family;
        if (use != TextFontUse::Decorative) path = folder.back() == '/' ? folder + family : folder + "/" + family;
        std::unique_ptr<VRC::TextFont> font = VRC::TextFont::open(path);
        if (font) {
            if (fromFile) *fromFile = true;
            return font;
        }
        VQE_LOGE("text: %s is not a readable font file", path.c_str());
        if (use != TextFontUse::Decorative) return nullptr;
    } else if (!family.empty()) {
        const std::string installed = platform::text::findInstalledFont(family);
        if (!installed.empty()) {
            std::unique_ptr<VRC::TextFont> font = VRC::TextFont::open(installed);
            if (font) return font;
        }
        VQE_LOGI("text: no installed font named %s, the system font stays", family.c_str());
    }
    std::unique_ptr<VRC::TextFont> font = VRC::TextFont::open(system);
    if (!font) VQE_LOGE("text: the system font %s cannot be opened", system.c_str());
    return font;
}

int Text2DNormalLayoutEngine::generate2DTextBitmapWithText(const std::vector<uint32_t>& text, const VQETextLayoutParam& style,
                                                   VQETextBitmapResult* result, int bitmapType) {
    if (!result || text.empty() || (bitmapType != 0 && bitmapType != 1)) return -1;
    bool fromFile = false;
    std::unique_ptr<VRC::TextFont> font = chooseTextFont(style, TextFontUse::WholeText, &fromFile);
    if (!font) return -1;
    if (!font->setSize(style.fontSize)) {
        VQE_LOGE("text: no font at size %f", static_cast<double>(style.fontSize));
        return -1;
    }
    // Vertical room of a line: the font box for a file font, else ascender and descender.
    float ascentPad = 0.0f, descentPad = 0.0f;
    if (fromFile) {
        descentPad = std::ceil(-font->boxBottom());
        ascentPad = std::ceil(font->boxTop());
    }
    if (ascentPad + descentPad < 1.0f) {
        ascentPad = font->ascent();
        descentPad = font->descent();
    }
    const float mult = style.lineSpacingMult;
    const float spacing = std::max(0.0f, style.lineSpacingAdd - mult * (font->lineHeight() - font->size()));
    const float pitch = spacing + (ascentPad + descentPad) * mult;
    const int W = layoutWidth(style.lineWidth);
    if (W <= 0 || !std::isfinite(pitch) || !(pitch > 0.0f)) {
        VQE_LOGE("text: empty layout rectangle (width %d, line pitch %f)", W, static_cast<double>(pitch));
        return -1;
    }

    std::vector<VRC::LaidLine> lines = VRC::layoutLines(*font, text, static_cast<float>(W), wholeTextBreakMode(style),
                                                        bounded(style.letterSpacing, -kFarOffset, kFarOffset));
    size_t count = lines.size();
    if (style.lineWidth == 0)
        count = std::min<size_t>(count, 1);
    else if (style.maxLine > 0 && static_cast<size_t>(style.maxLine) < count)
        count = static_cast<size_t>(style.maxLine);
    // Only lines inside the layout rectangle are laid out.
    count = linesWithin(count, static_cast<double>(kLayoutSide), pitch);
    const int H = static_cast<int>(pitch * static_cast<float>(count));
    if (count == 0 || H <= 0) {
        VQE_LOGE("text: no line fits the layout rectangle");
        return -1;
    }

    const int channels = bitmapType == 1 ? 4 : 1;
    uint8_t* bitmap = newBitmap(W, H, channels, style.backColor);
    auto* records = new (std::nothrow) VQECharLayoutInfo[count];
    if (!bitmap || !records) {
        std::free(bitmap);
        delete[] records;
        VQE_LOGE("text: cannot allocate a %d x %d bitmap", W, H);
        return -1;
    }
    std::vector<uint8_t> coverage(static_cast<size_t>(W) * H, 0);
    const CoveragePlane plane{coverage.data(), W, H};
    const platform::text::Paint paint = VRC::paintOf(style.paintStyle);
    const int stroke = strokeWidthOf(style);
    for (size_t i = 0; i < count; ++i) {
        const VRC::LaidLine& line = lines[i];
        const float top = pitch * static_cast<float>(i);
        const float x = VRC::alignedOrigin(line, static_cast<float>(W), style.textAlign);
        VRC::drawLine(*font, line, x, ascentPad + top, paint, stroke, plane);
        VQECharLayoutInfo& r = records[i];
        r.texture_left = std::max(x, 0.0f) / static_cast<float>(W);
        r.texture_top = top / static_cast<float>(H);
        r.texture_right = std::min(line.width + x, static_cast<float>(W - 1)) / static_cast<float>(W);
        r.texture_bottom = (top + pitch) / static_cast<float>(H);
        r.position_left = r.texture_left;
        r.position_top = r.texture_top;
        r.position_right = r.texture_right;
        r.position_bottom = r.texture_bottom;
    }
    paintWithShadow(bitmap, channels, coverage, W, H, style);

    result->bitmap = bitmap;
    result->width = W;
    result->height = H;
    result->channels = channels;
    result->lineCount = static_cast<int>(count);
    result->charLayouts = records;
    result->charLayoutCount = static_cast<int>(count);
    result->bitmapType = bitmapType;
    return 0;
}

int Text2DNormalLayoutEngine::generate2DTextAtals(const std::vector<uint32_t>& text, const VQETextLayoutParam& style,
                                                  VQETextBitmapResult* result, int bitmapType) {
    if (!result || text.empty() || (bitmapType != 3 && bitmapType != 5)) return -1;
    std::unique_ptr<VRC::TextFont> font = chooseTextFont(style, TextFontUse::Atlas, nullptr);
    if (!font) return -1;
    if (!font->setSize(style.fontSize)) {
        VQE_LOGE("text: no font at size %f", static_cast<double>(style.fontSize));
        return -1;
    }
    const int W = layoutWidth(style.lineWidth);
    if (W <= 0) {
        VQE_LOGE("text: empty layout rectangle (width %d)", W);
        return -1;
    }
    const float Hmax = static_cast<float>(kAtlasPixels / W);
    std::vector<VRC::LaidLine> lines = VRC::layoutLines(*font, text, static_cast<float>(W), VRC::BreakMode::Words, 0.0f);
    const float lineHeight = font->lineHeight();
    size_t lineCount = lines.size();
    lineCount = linesWithin(lineCount, static_cast<double>(Hmax), lineHeight);

    const float b = bounded(style.shadowRadius, 0.0f, platform::text::kMaxShadowRadius) / 2.0f;
    const float dx = bounded(style.shadowDx, -kFarOffset, kFarOffset);
    const float dy = bounded(style.shadowDy, -kFarOffset, kFarOffset);
    const float k = bounded(style.letterSpacing, 0.0f, kFarOffset);
    const float s = bounded(style.lineSpacingAdd, 0.0f, kFarOffset);
    const float size = font->size();
    float x = std::max(b - dx, 0.0f) + k + 1.0f;
    float y = std::max(b - dy, 0.0f) + size + s + 1.0f;
    bool full = y + size > Hmax;  // the first row alone would overflow

    struct Placed {
        uint32_t glyph;
        float x, y;
    };
    std::vector<Placed> placed;
    std::vector<VQECharLayoutInfo> records;
    std::map<uint32_t, size_t> firstRecord;  // code -> record
    const platform::text::Paint paint = VRC::paintOf(style.paintStyle);
    const int stroke = strokeWidthOf(style);
    for (size_t li = 0; li < lineCount; ++li) {
        const std::vector<VRC::LaidGlyph>& glyphs = lines[li].glyphs;
        bool runDropped = false;
        for (size_t g = 0; g < glyphs.size(); ++g) {
            const VRC::LaidGlyph& lg = glyphs[g];
            if (g > 0 && lg.run != glyphs[g - 1].run) runDropped = false;
            if (runDropped) continue;
            VQECharLayoutInfo r;
            const uint32_t cp = lg.cluster >= 0 ? text[static_cast<size_t>(lg.cluster)] : 0x2026;
            unsigned char bytes[4];
            const int n = cp > 0xFFFF ? 0 : platform::text::encodeUtf8(cp, bytes);
            r.isEmoji = n == 0;
            for (int i = 0; i < n; ++i) r.charCode = (r.charCode << 8) | bytes[i];
            auto seen = r.isEmoji ? firstRecord.end() : firstRecord.find(r.charCode);
            if (seen != firstRecord.end()) {
                const VQECharLayoutInfo& first = records[seen->second];
                r = first;
                r.charId = static_cast<uint32_t>(records.size());
                records.push_back(r);
                continue;
            }
            const float a = lg.advance;
            if (static_cast<float>(W) < a + x + (std::fabs(dx) + b) + k + 1.0f) {
                const float nextY = y + s + (b + std::fabs(dy) + size) + 1.0f;
                if (full || nextY + size > Hmax) {
                    // The atlas is full: this glyph and the rest of its run get nothing.
                    full = true;
                    runDropped = true;
                    continue;
                }
                y = nextY;
                x = k + std::floor(std::max(b - dx, 0.0f)) + 1.0f;
            } else if (full) {
                runDropped = true;
                continue;
            }
            const platform::text::GlyphImage& image = font->glyph(lg.index, paint, stroke);
            const float bx = static_cast<float>(image.left);
            const float by = static_cast<float>(image.top - image.height);
            const float L = bx + std::min(dx - b, 0.0f);
            const float A = static_cast<float>(image.width) + std::fabs(dx) + b;
            const float M = by - std::max(dy + b, 0.0f);
            const float D = static_cast<float>(image.height) + b + std::fabs(dy);
            r.position_left = L;
            r.position_top = -M - D;
            r.position_right = L + A;
            r.position_bottom = -M;
            r.texture_left = r.position_left + x;
            r.texture_top = r.position_top + y;
            r.texture_right = r.position_right + x;
            r.texture_bottom = r.position_bottom + y;
            r.advance = a;
            r.origin = x;
            r.baseline = y;
            r.charId = static_cast<uint32_t>(records.size());
            if (!r.isEmoji) firstRecord.emplace(r.charCode, records.size());
            records.push_back(r);
            placed.push_back({lg.index, x, y});
            x += a + (std::fabs(dx) + b) + k + 1.0f;
        }
    }
    const int H = static_cast<int>(y + size);
    if (records.empty() || H <= 0) {
        VQE_LOGE("text: no character fits the atlas");
        return -1;
    }
    const int channels = bitmapType == 5 ? 4 : 1;
    uint8_t* bitmap = newBitmap(W, H, channels, style.backColor);
    auto* out = new (std::nothrow) VQECharLayoutInfo[records.size()];
    if (!bitmap || !out) {
        std::free(bitmap);
        delete[] out;
        VQE_LOGE("text: cannot allocate a %d x %d atlas", W, H);
        return -1;
    }
    std::vector<uint8_t> coverage(static_cast<size_t>(W) * H, 0);
    const CoveragePlane plane{coverage.data(), W, H};
    for (const Placed& p : placed)
        platform::text::stampGlyph(plane, font->glyph(p.glyph, paint, stroke), static_cast<int>(std::lround(p.x)),
                                   static_cast<int>(std::lround(p.y)));
    paintWithShadow(bitmap, channels, coverage, W, H, style);
    for (size_t i = 0; i < records.size(); ++i) {
        out[i] = records[i];
        out[i].texture_left /= static_cast<float>(W);
        out[i].texture_top /= static_cast<float>(H);
        out[i].texture_right /= static_cast<float>(W);
        out[i].texture_bottom /= static_cast<float>(H);
    }
    result->bitmap = bitmap;
    result->width = W;
    result->height = H;
    result->channels = channels;
    result->lineCount = static_cast<int>(lineCount);
    result->charLayouts = out;
    result->charLayoutCount = static_cast<int>(records.size());
    result->bitmapType = bitmapType;
    return 0;
}

}  // namespace VQE
