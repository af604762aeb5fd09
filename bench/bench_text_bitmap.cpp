// A 40-character line at 48 px as a premultiplied RGBA text bitmap, against
// the same string shaped with HarfBuzz and rendered glyph by glyph with
// FreeType into a coverage buffer of the same size (face opened once, as the
// text creator keeps its faces).  Ours and the peer alternate within every
// iteration; the counters give both times and ours_per_peer, their ratio.
// Argument 0 repeats one size (the creator's glyph images are reused);
// argument 1 moves through 256 sizes near 48 px, so both sides set a new size
// and render every glyph afresh on almost every call.
#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ft.h>
#include <hb.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/text/Coverage.h"
#include "platform/text/FontLookup.h"
#include "render_core/framework/text/TextCreator.h"

namespace {

const std::string kLine = "Pack my box with five dozen liquor jugs!";  // 40 characters
constexpr float kSize = 48.0f;
constexpr int kWidth = 1200;
using Clock = std::chrono::steady_clock;

VQE::VQETextLayoutParam lineStyle() {
    VQE::VQETextLayoutParam style;
    style.fontSize = kSize;
    style.textColor = 0xFFFFFFFF;
    style.lineWidth = kWidth;
    return style;
}

bool renderOurs(const VQE::VQETextLayoutParam& style) {
    VQE::VQETextBitmapResult result;
    if (VQE::TextCreator::generateBitmapUTF8(kLine.data(), static_cast<int>(kLine.size()), &style, &result,
                                             VQE::VQETextBitmapRGBA) != 0)
        return false;
    benchmark::DoNotOptimize(result.bitmap);
    std::free(result.bitmap);
    delete[] result.charLayouts;
    return true;
}

// HarfBuzz shaping and FreeType rendering by hand, one face at one size.
struct Peer {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    hb_font_t* font = nullptr;
    bool ok = false;

    Peer() {
        ok = FT_Init_FreeType(&library) == 0 &&
             FT_New_Face(library, platform::text::systemFontPath(false).c_str(), 0, &face) == 0;
        if (ok) {
            FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(kSize * 64), 72, 72);
            font = hb_ft_font_create_referenced(face);
        }
    }
    ~Peer() {
        if (font) hb_font_destroy(font);
        if (face) FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
    }
    void setSize(FT_F26Dot6 size) {
        FT_Set_Char_Size(face, 0, size, 72, 72);
        hb_ft_font_changed(font);
    }
    void render() {
        const int height = static_cast<int>(face->size->metrics.height >> 6) + 2;
        const int baseline = static_cast<int>(face->size->metrics.ascender >> 6);
        hb_buffer_t* buffer = hb_buffer_create();
        hb_buffer_add_utf8(buffer, kLine.data(), static_cast<int>(kLine.size()), 0, -1);
        hb_buffer_guess_segment_properties(buffer);
        hb_shape(font, buffer, nullptr, 0);
        unsigned count = 0;
        const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
        const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, nullptr);
        std::vector<unsigned char> pixels(static_cast<size_t>(kWidth) * height, 0);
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
                        if (x < 0 || x >= kWidth) continue;
                        unsigned char& d = pixels[static_cast<size_t>(y) * kWidth + x];
                        d = std::max(d, bm.buffer[r * bm.pitch + c]);
                    }
                }
            }
            pen += pos[i].x_advance;
        }
        benchmark::DoNotOptimize(pixels.data());
        hb_buffer_destroy(buffer);
    }
};

void BM_TextBitmapAgainstPeer(benchmark::State& state) {
    Peer peer;
    if (!peer.ok) {
        state.SkipWithError("no font");
        return;
    }
    VQE::VQETextLayoutParam style = lineStyle();
    const bool cold = state.range(0) != 0;
    double ours = 0.0, theirs = 0.0;
    int step = 0;
    for (auto _ : state) {
        if (cold) {
            style.fontSize = kSize + static_cast<float>(step % 256) / 64.0f;
            peer.setSize(static_cast<FT_F26Dot6>(kSize * 64) + step % 256);
            ++step;
        }
        const auto t0 = Clock::now();
        if (!renderOurs(style)) {
            state.SkipWithError("text creator failed");
            break;
        }
        const auto t1 = Clock::now();
        peer.render();
        const auto t2 = Clock::now();
        ours += std::chrono::duration<double>(t1 - t0).count();
        theirs += std::chrono::duration<double>(t2 - t1).count();
    }
    const double n = static_cast<double>(std::max<int64_t>(1, state.iterations()));
    state.counters["ours_us"] = ours * 1e6 / n;
    state.counters["peer_us"] = theirs * 1e6 / n;
    state.counters["ours_per_peer"] = theirs > 0 ? ours / theirs : 0;
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kLine.size()));
}
BENCHMARK(BM_TextBitmapAgainstPeer)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The same line with a shadow of blur radius 24; argument 1 forces the
// portable blur, 0 takes the processor's best (AVX2+FMA where present).
void BM_TextBitmapShadowLine(benchmark::State& state) {
    VQE::VQETextLayoutParam style = lineStyle();
    style.shadowRadius = 24.0f;
    style.shadowDy = 4.0f;
    style.shadowColor = 0x000000FF;
    platform::text::forcePortableBlur(state.range(0) != 0);
    state.SetLabel(platform::text::blurKernelSet());
    for (auto _ : state) {
        if (!renderOurs(style)) {
            state.SkipWithError("text creator failed");
            break;
        }
    }
    platform::text::forcePortableBlur(false);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kLine.size()));
}
BENCHMARK(BM_TextBitmapShadowLine)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
