// The affine warp's rows, eight destination pixels per step: source offsets
// from the tables, one masked gather of 32-bit words (outside lanes stay 0),
// then the 3- or 4-byte pixels stored.
#include <immintrin.h>

#include "vision/imgproc/internal/ZvWarpKernels.h"

namespace cv {
namespace zvwarp {

void RowsAvx2(const WarpArgs& a, int y0, int y1) {
    const int n = a.pixel_bytes;
    const __m256i cols = _mm256_set1_epi32(a.src_cols), rows = _mm256_set1_epi32(a.src_rows);
    const __m256i minus1 = _mm256_set1_epi32(-1);
    const __m256i step = _mm256_set1_epi32(static_cast<int>(a.src_step)), bytes = _mm256_set1_epi32(n);
    // A 3-byte pixel is gathered as a 4-byte word: the word of the source's
    // very last pixel would end one byte past it, so that one is copied alone.
    const int last = static_cast<int>((a.src_rows - 1) * a.src_step + static_cast<int64_t>(a.src_cols) * n - 4);
    const __m256i lastv = _mm256_set1_epi32(last);
    // Packs the low three bytes of each 32-bit word of a 128-bit lane.
    const __m256i pack3 = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, 0, 1, 2, 4, 5, 6,
                                           8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    const int* base = reinterpret_cast<const int*>(a.src);
    for (int y = y0; y < y1; ++y) {
        const __m256i rx = _mm256_set1_epi32(a.row_xy[2 * y]), ry = _mm256_set1_epi32(a.row_xy[2 * y + 1]);
        unsigned char* out = a.dst + y * a.dst_step;
        int x = 0;
        for (; x + 8 <= a.dst_cols; x += 8) {
            const __m256i sx = _mm256_add_epi32(
                _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a.col_x + x))), rx);
            const __m256i sy = _mm256_add_epi32(
                _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a.col_y + x))), ry);
            const __m256i inside = _mm256_and_si256(
                _mm256_and_si256(_mm256_cmpgt_epi32(sx, minus1), _mm256_cmpgt_epi32(cols, sx)),
                _mm256_and_si256(_mm256_cmpgt_epi32(sy, minus1), _mm256_cmpgt_epi32(rows, sy)));
            const __m256i offset = _mm256_add_epi32(_mm256_mullo_epi32(sy, step), _mm256_mullo_epi32(sx, bytes));
            const __m256i risky = _mm256_and_si256(inside, _mm256_cmpgt_epi32(offset, lastv));
            const __m256i mask = _mm256_andnot_si256(risky, inside);
            const __m256i px = _mm256_mask_i32gather_epi32(_mm256_setzero_si256(), base, offset, mask, 1);
            if (n == 4) {
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * x), px);
            } else {
                const __m256i p = _mm256_shuffle_epi8(px, pack3);
                const __m128i lo = _mm256_castsi256_si128(p), hi = _mm256_extracti128_si256(p, 1);
                unsigned char* o = out + 3 * x;
                _mm_storel_epi64(reinterpret_cast<__m128i*>(o), lo);
                const int lo_tail = _mm_extract_epi32(lo, 2);
                std::memcpy(o + 8, &lo_tail, 4);
                _mm_storel_epi64(reinterpret_cast<__m128i*>(o + 12), hi);
                const int hi_tail = _mm_extract_epi32(hi, 2);
                std::memcpy(o + 20, &hi_tail, 4);
            }
            if (!_mm256_testz_si256(risky, risky)) RowPixels(a, y, x, x + 8);
        }
        RowPixels(a, y, x, a.dst_cols);
    }
}

}  // namespace zvwarp
}  // namespace cv
