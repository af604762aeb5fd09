// A 40-character line at 48 px as a premultiplied RGBA text bitmap, against
// the same string shaped with HarfBuzz and rendered glyph by glyph with
// FreeType into a coverage buffer of the same size (face opened once, as the
// text creator keeps its faces).  Compare the two times of one run.
// Argument 0 repeats one size (the creator's glyph images are reused);
// argument 1 moves through 256 sizes near 48 px, so both sides set a new size
// and render every glyph afresh on almost every call.
#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ft.h>
#include <hb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/text/Coverage.h"
#include "platform/text/FontLookup.h"
#include "render_core/framework/text/TextCreator.h"

namespace {

const std::string kLine = "Pack my box with five dozen liquor jugs!";  // 40 characters
constexpr float kSize = 48.0f;

void BM_TextCreatorRgbaLine(benchmark::State& state) {
    VQE::VQETextLayoutParam style;
    style.fontSize = kSize;
    style.textColor = 0xFFFFFFFF;
    style.lineWidth = 1200;
    const bool cold = state.range(0) != 0;
    int step = 0;
    for (auto _ : state) {
        if (cold) style.fontSize = kSize + static_cast<float>(step++ % 256) / 64.0f;
        VQE::VQETextBitmapResult result;
        const int rc = VQE::TextCreator::generateBitmapUTF8(kLine.data(), static_cast<int>(kLine.size()), &style,
                                                            &result, VQE::VQETextBitmapRGBA);
        if (rc != 0) {
            state.SkipWithError("text creator failed");
            break;
        }
        benchmark::DoNotOptimize(result.bitmap);
        std::free(result.bitmap);
        delete[] result.charLayouts;
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kLine.size()));
}
BENCHMARK(BM_TextCreatorRgbaLine)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The same line with a shadow of blur radius 24; argument 1 forces the
// portable blur, 0 takes the processor's best (AVX2+FMA where present).
void BM_TextCreatorShadowLine(benchmark::State& state) {
    VQE::VQETextLayoutParam style;
    style.fontSize = kSize;
    style.textColor = 0xFFFFFFFF;
    style.lineWidth = 1200;
    style.shadowRadius = 24.0f;
    style.shadowDy = 4.0f;
    style.shadowColor = 0x000000FF;
    platform::text::forcePortableBlur(state.range(0) != 0);
    state.SetLabel(platform::text::blurKernelSet());
    for (auto _ : state) {
        VQE::VQETextBitmapResult result;
        if (VQE::TextCreator::generateBitmapUTF8(kLine.data(), static_cast<int>(kLine.size()), &style, &result,
                                                 VQE::VQETextBitmapRGBA) != 0) {
            state.SkipWithError("text creator failed");
            break;
        }
        benchmark::DoNotOptimize(result.bitmap);
        std::free(result.bitmap);
        delete[] result.charLayouts;
    }
    platform::text::forcePortableBlur(false);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kLine.size()));
}
BENCHMARK(BM_TextCreatorShadowLine)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_HarfBuzzFreeTypePeer(benchmark::State& state) {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&library) != 0 ||
        FT_New_Face(library, platform::text::systemFontPath(false).c_str(), 0, &face) != 0) {
        state.SkipWithError("no font");
        return;
    }
    FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(kSize * 64), 72, 72);
    hb_font_t* font = hb_ft_font_create_referenced(face);
    const int width = 1200, height = static_cast<int>(face->size->metrics.height >> 6) + 2;
    const int baseline = static_cast<int>(face->size->metrics.ascender >> 6);
    const bool cold = state.range(0) != 0;
    int step = 0;
    for (auto _ : state) {
        if (cold) {
            FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(kSize * 64) + step++ % 256, 72, 72);
            hb_ft_font_changed(font);
        }
        hb_buffer_t* buffer = hb_buffer_create();
        hb_buffer_add_utf8(buffer, kLine.data(), static_cast<int>(kLine.size()), 0, -1);
        hb_buffer_guess_segment_properties(buffer);
        hb_shape(font, buffer, nullptr, 0);
        unsigned count = 0;
        const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
        const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, nullptr);
        std::vector<unsigned char> pixels(static_cast<size_t>(width) * height, 0);
        int pen = 0;
        for (unsigned i = 0; i < count; ++i) {
            if (FT_Load_Glyph(face, infos[i].codepoint, FT_LOAD_DEFAULT) == 0 &&
                FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) == 0) {
                const FT_Bitmap& bm = face->glyph->bitmap;
                const int x0 = ((pen + pos[i].x_offset) >> 6) + face->glyph->bitmap_left;
                const int y0 = baseline - face->glyph->bitmap_top;
                for (int r = 0; r < static_cast<int>(bm.rows); ++r) {
                    const int y = y0 + r;
                    if (y < 0 || y >= height) continue;
                    for (int c = 0; c < static_cast<int>(bm.width); ++c) {
                        const int x = x0 + c;
                        if (x < 0 || x >= width) continue;
                        unsigned char& d = pixels[static_cast<size_t>(y) * width + x];
                        d = std::max(d, bm.buffer[r * bm.pitch + c]);
                    }
                }
            }
            pen += pos[i].x_advance;
        }
        benchmark::DoNotOptimize(pixels.data());
        hb_buffer_destroy(buffer);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kLine.size()));
    hb_font_destroy(font);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}
BENCHMARK(BM_HarfBuzzFreeTypePeer)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
