#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "inference/core/tests/KernelForms.h"
#include "inference/cpu/internal/TensorKernels.h"
#include "inference/testing/LayerHarness.h"

namespace brevalto {
namespace {

using testing::KernelFormTest;

class TensorKernelsTest : public KernelFormTest {};

// The move rule written out: left shifts saturate, right shifts round
// halves up, saturating on request.
int64_t Move(int64_t x, int t, int64_t lo, int64_t hi, int flags) {
    if (t > 0) return std::min(hi, std::max(lo, x * (int64_t{1} << std::min(t, 40))));
    if (t < 0) {
        const int m = std::min(-t, 62);
        const int64_t r = static_cast<int64_t>(std::floor(static_cast<double>(x) / std::ldexp(1.0, m) + 0.5));
        return (flags & kernels::kClampRight) ? std::min(hi, std::max(lo, r)) : r;
    }
    return (flags & kernels::kClampZero) ? std::min(hi, std::max(lo, x)) : x;
}

TEST_P(TensorKernelsTest, FixedPointMovesFollowTheRule) {
    std::mt19937 rng(1);
    for (int n : {1, 7, 9, 16, 17, 33, 100})
        for (int t : {-40, -17, -16, -9, -8, -7, -3, -1, 0, 1, 3, 7, 8, 9, 16, 17, 40})
            for (int flags = 0; flags < 4; ++flags) {
                const size_t count = static_cast<size_t>(n);
                std::vector<int8_t> a(count), ao(count);
                std::vector<int16_t> b(count), bo(count);
                for (auto& v : a) v = int8_t(rng());
                for (auto& v : b) v = int16_t(rng());
                a[0] = -128;
                b[0] = -32768;
                kernels::MoveInt8(a.data(), ao.data(), n, t, flags);
                kernels::MoveInt16(b.data(), bo.data(), n, t, flags);
                for (int i = 0; i < n; ++i) {
                    ASSERT_EQ(ao[size_t(i)], int8_t(Move(a[size_t(i)], t, -128, 127, flags)))
                        << "n " << n << " t " << t << " flags " << flags << " at " << i;
                    ASSERT_EQ(bo[size_t(i)], int16_t(Move(b[size_t(i)], t, -2047, 2047, flags)))
                        << "n " << n << " t " << t << " flags " << flags << " at " << i << " x " << b[size_t(i)];
                }
            }
}

TEST_P(TensorKernelsTest, PoolingRunsFollowTheRule) {
    std::mt19937 rng(2);
    for (int n : {1, 7, 8, 9, 17, 33}) {
        std::vector<float> fa(static_cast<size_t>(n)), fp(static_cast<size_t>(n));
        std::vector<int32_t> ia(static_cast<size_t>(n)), ib(static_cast<size_t>(n));
        std::vector<int8_t> p8(static_cast<size_t>(n));
        std::vector<int16_t> p16(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            fa[size_t(i)] = float(int(rng() % 200) - 100);
            fp[size_t(i)] = i % 5 == 3 ? std::numeric_limits<float>::quiet_NaN() : float(int(rng() % 200) - 100);
            ia[size_t(i)] = int32_t(rng() % 2000) - 1000;
            ib[size_t(i)] = ia[size_t(i)];
            p8[size_t(i)] = int8_t(rng());
            p16[size_t(i)] = int16_t(rng());
        }
        std::vector<float> m = fa, s = fa;
        kernels::PoolMaxFloat(m.data(), fp.data(), n);
        kernels::PoolSumFloat(s.data(), fp.data(), n);
        std::vector<int32_t> m8 = ia, m16 = ia, s8 = ia, s16 = ia;
        kernels::PoolMaxInt8(m8.data(), p8.data(), n);
        kernels::PoolMaxInt16(m16.data(), p16.data(), n);
        kernels::PoolSumInt8(s8.data(), p8.data(), n);
        kernels::PoolSumInt16(s16.data(), p16.data(), n);
        for (size_t i = 0; i < size_t(n); ++i) {
            const float want = std::isnan(fp[i]) ? fa[i] : std::max(fa[i], fp[i]);
            EXPECT_EQ(m[i], want) << n << " at " << i;
            if (std::isnan(fp[i])) EXPECT_TRUE(std::isnan(s[i]));
            else EXPECT_EQ(s[i], fa[i] + fp[i]);
            EXPECT_EQ(m8[i], std::max<int32_t>(ib[i], p8[i]));
            EXPECT_EQ(m16[i], std::max<int32_t>(ib[i], p16[i]));
            EXPECT_EQ(s8[i], ib[i] + p8[i]);
            EXPECT_EQ(s16[i], ib[i] + p16[i]);
        }
    }
}

TEST_P(TensorKernelsTest, PoolingResultsRoundAndSaturate) {
    std::mt19937 rng(4);
    for (int n : {1, 7, 8, 9, 17, 33}) {
        std::vector<int32_t> acc(static_cast<size_t>(n));
        for (auto& v : acc) v = int32_t(rng() % 200000) - 100000;
        acc[0] = INT32_MIN;
        if (n > 1) acc[1] = 5;  // halves: 5 / 2 = 2.5 -> 3, -5 / 2 -> -2
        if (n > 2) acc[2] = -5;
        for (int shift : {-40, -33, -32, -9, -1, 0, 1, 4, 40}) {
            std::vector<int8_t> o8(static_cast<size_t>(n));
            std::vector<int16_t> o16(static_cast<size_t>(n));
            kernels::FinishScaledInt8(acc.data(), o8.data(), n, std::ldexp(1.0, shift));
            kernels::FinishScaledInt16(acc.data(), o16.data(), n, std::ldexp(1.0, shift));
            for (size_t i = 0; i < size_t(n); ++i) {
                // The integer rounding shift: (x + 2^(m-1)) >> m, or x << s.
                int64_t r;
                if (shift >= 0) r = int64_t(acc[i]) * (int64_t{1} << std::min(shift, 31));
                else r = (int64_t(acc[i]) + (int64_t{1} << (-shift - 1))) >> -shift;
                ASSERT_EQ(o8[i], int8_t(std::clamp<int64_t>(r, -128, 127))) << shift << " " << acc[i];
                ASSERT_EQ(o16[i], int16_t(std::clamp<int64_t>(r, -2047, 2047))) << shift << " " << acc[i];
            }
        }
        for (int a : {3, 9, 25}) {
            const float recip = 1.0f / float(a);
            for (float scale : {0.25f, 1.0f, 8.0f}) {
                std::vector<int8_t> o8(static_cast<size_t>(n));
                std::vector<int16_t> o16(static_cast<size_t>(n));
                kernels::FinishAveInt8(acc.data(), o8.data(), n, recip, scale);
                kernels::FinishAveInt16(acc.data(), o16.data(), n, recip, scale);
                for (size_t i = 0; i < size_t(n); ++i) {
                    const float v = float(acc[i]) * recip * scale;
                    const double r = std::floor(double(v) + 0.5);
                    ASSERT_EQ(o8[i], int8_t(std::clamp(r, -128.0, 127.0)));
                    ASSERT_EQ(o16[i], int16_t(std::clamp(r, -2047.0, 2047.0)));
                }
            }
        }
    }
}

// Interpolation rows on random clamped tables, for one, a few and many
// channels, against the formulas written out.
TEST_P(TensorKernelsTest, InterpolationRowsFollowTheRule) {
    std::mt19937 rng(3);
    for (int c : {1, 2, 3, 7, 8, 9, 17, 33})
        for (int w : {1, 2, 5, 13}) {
            const int ow = 19;
            std::vector<int16_t> ci(static_cast<size_t>(ow)), cwi(static_cast<size_t>(2 * ow));
            std::vector<float> cw(static_cast<size_t>(2 * ow));
            for (int j = 0; j < ow; ++j) {
                ci[size_t(j)] = int16_t(rng() % unsigned(w));
                const float phi = ci[size_t(j)] == w - 1 ? 0.0f : float(rng() % 1000) / 1000.0f;
                cw[size_t(2 * j)] = 1.0f - phi;
                cw[size_t(2 * j + 1)] = phi;
                const int w0 = int(std::lround(512.0f - 512.0f * phi));
                cwi[size_t(2 * j)] = int16_t(w0);
                cwi[size_t(2 * j + 1)] = int16_t(512 - w0);
            }
            std::vector<float> r0(static_cast<size_t>(w * c)), r1(static_cast<size_t>(w * c));
            std::vector<int8_t> q0(static_cast<size_t>(w * c)), q1(static_cast<size_t>(w * c));
            std::vector<int16_t> h0(static_cast<size_t>(w * c)), h1(static_cast<size_t>(w * c));
            for (size_t i = 0; i < r0.size(); ++i) {
                r0[i] = float(int(rng() % 2000) - 1000) / 8.0f;
                r1[i] = float(int(rng() % 2000) - 1000) / 8.0f;
                q0[i] = int8_t(rng());
                q1[i] = int8_t(rng());
                h0[i] = int16_t(rng());
                h1[i] = int16_t(rng());
            }
            h0[0] = -32768;
            h1[0] = 32767;
            const float a0 = 0.75f, a1 = 0.25f;
            std::vector<float> across(static_cast<size_t>(ow * c)), clamped(static_cast<size_t>(ow * c)), blend(static_cast<size_t>(ow * c));
            std::vector<int8_t> clamped8(static_cast<size_t>(ow * c));
            std::vector<int16_t> clamped16(static_cast<size_t>(ow * c));
            kernels::ClampedRowInt16(h0.data(), h1.data(), ci.data(), cwi.data(), 384, 128, clamped16.data(), ow, c, w);
            kernels::AcrossFloat(r0.data(), ci.data(), cw.data(), across.data(), ow, c, w);
            kernels::ClampedRowFloat(r0.data(), r1.data(), ci.data(), cw.data(), a0, a1, clamped.data(), ow, c, w);
            kernels::ClampedRowInt8(q0.data(), q1.data(), ci.data(), cwi.data(), 384, 128, clamped8.data(), ow, c, w);
            kernels::BlendRowsFloat(r0.data(), r1.data(), blend.data(), std::min(w * c, ow * c), a0, a1);
            for (int j = 0; j < ow; ++j) {
                const int l = ci[size_t(j)], l1 = l + 1 < w ? l + 1 : l;
                for (int k = 0; k < c; ++k) {
                    const size_t o = size_t(j * c + k);
                    const size_t p0 = size_t(l * c + k), p1 = size_t(l1 * c + k);
                    const float c0 = cw[size_t(2 * j)], c1 = cw[size_t(2 * j + 1)];
                    ASSERT_EQ(across[o], std::fma(r0[p1], c1, r0[p0] * c0)) << "c " << c << " w " << w;
                    float acc = r0[p0] * (a0 * c0);
                    acc = std::fma(r1[p0], a1 * c0, acc);
                    acc = std::fma(r0[p1], a0 * c1, acc);
                    ASSERT_EQ(clamped[o], std::fma(r1[p1], a1 * c1, acc)) << "c " << c << " w " << w;
                    const int64_t v = int64_t(cwi[size_t(2 * j)]) * (384 * q0[p0] + 128 * q1[p0]) +
                                      int64_t(cwi[size_t(2 * j + 1)]) * (384 * q0[p1] + 128 * q1[p1]);
                    ASSERT_EQ(clamped8[o], int8_t(std::floor(double(v) / 262144.0))) << "c " << c << " w " << w;
                    const int64_t v16 = int64_t(cwi[size_t(2 * j)]) * (384 * h0[p0] + 128 * h1[p0]) +
                                        int64_t(cwi[size_t(2 * j + 1)]) * (384 * h0[p1] + 128 * h1[p1]);
                    ASSERT_EQ(clamped16[o], int16_t(std::floor(double(v16) / 262144.0))) << "c " << c << " w " << w;
                }
            }
            for (size_t e = 0; e < size_t(std::min(w * c, ow * c)); ++e)
                ASSERT_EQ(blend[e], std::fma(r1[e], a1, r0[e] * a0));
        }
}

CALV_KERNEL_FORMS(TensorKernelsTest);

}  // namespace
}  // namespace brevalto

namespace brevalto {
namespace {

// Every layer path with a vector form, on random data of all three types:
// the portable and the vector forms give the same bytes (the layer tests
// check the results against plain references).
TEST(TensorLayerFormsTest, VectorAndPortablePathsGiveTheSameBytes) {
    if (!CpuHasAvx2Fma()) GTEST_SKIP() << "no AVX2/FMA/F16C";
    struct Case {
        const char* line;
        int types;  // bit 0 int8, bit 1 int16, bit 2 float
        std::vector<int> channels;
        int fl_b;   // fraction length of the second input
    };
    const Case cases[] = {
        {"Concat c 2 a b out T 4\n", 7, {1, 7, 9, 17, 33}, 6},
        {"Concat c 2 a b out T 4\n", 7, {8, 16, 32}, 4},
        {"Concat c 3 a b a out T 5\n", 3, {1, 9, 33}, 6},
        {"Slice s a 1 0 2 t0 4 t1 2\n", 7, {2, 14, 18, 34, 66}, 4},
        {"Slice s a 1 0 2 t0 6 t1 4\n", 7, {2, 34}, 4},
        {"Shuffle sh 4 2 a out\n", 7, {8, 16, 24, 40}, 4},
        {"ShuffleNet sn 2 a b 4 2 t0 4 t1 4\n", 7, {8, 16, 40}, 4},
        {"ShuffleNet sn 2 a b 4 2 t0 5 t1 3\n", 7, {8, 40}, 6},
        {"Pooling p 3 3 2 2 1 1 4 0 MAX a out\n", 7, {1, 7, 9, 17, 33}, 4},
        {"Pooling p 3 3 2 2 0 0 4 0 AVE a out\n", 7, {1, 7, 9, 17, 33}, 4},
        {"Pooling p 3 3 2 2 0 0 T 3 MAX a out\n", 3, {1, 7, 9, 17, 33}, 4},
        {"Pooling p 3 3 2 2 0 0 T 3 AVE a out\n", 3, {1, 7, 9, 17, 33}, 4},
        {"PoolingDown p 2 2 2 2 0 0 T 6 AVE a out GLOBAL\n", 3, {1, 9, 33}, 4},
        {"Crop c 1 1 1 3 3 X a out 2\n", 3, {2, 10, 34}, 4},
        {"UpSampling up a up BILINEAR\n", 7, {1, 2, 3, 8, 17, 64}, 4},
        {"UpSampling up a up LINEAR\n", 7, {1, 2, 3, 8, 17, 64}, 4},
        {"Upsample up 2 linear 0 1 a up\n", 7, {1, 2, 3, 8, 17, 64}, 4},
        {"Upsample up 0.6 linear 1 0 a up\n", 7, {1, 3, 9, 33}, 4},
        {"Resize up 33 9 linear 0 1 a up\n", 7, {1, 3, 9}, 4},
    };
    std::mt19937 rng(11);
    for (const Case& c : cases)
        for (int type : {1, 2, 4}) {
            if (!(c.types & (type == 1 ? 1 : type == 2 ? 2 : 4))) continue;
            for (int ch : c.channels) {
                std::string line = c.line;
                if (const auto at = line.find(" T "); at != std::string::npos) line.replace(at + 1, 1, std::to_string(type));
                if (const auto at = line.find(" X "); at != std::string::npos)
                    line.replace(at + 1, 1, std::to_string(ch - 1));
                const int n = 2, h = 5, w = 6;
                const size_t count = size_t(n * h * w * ch);
                std::vector<int> a(count), b(count);
                for (auto& v : a) v = int(rng() % 4001) - 2000;
                for (auto& v : b) v = int(rng() % 4001) - 2000;
                std::vector<unsigned char> out[2];
                for (int form = 0; form < 2; ++form) {
                    ForcePortableKernels(form == 0);
                    testing::LayerHarness hh;
                    const auto add = [&](const char* name, const std::vector<int>& v, int fl) {
                        if (type == 1) {
                            std::vector<int8_t> q(v.size());
                            for (size_t i = 0; i < v.size(); ++i) q[i] = int8_t(v[i] % 128);
                            hh.AddInput(name, n, h, w, ch, fl, q);
                        } else if (type == 2) {
                            hh.AddInput(name, n, h, w, ch, fl, std::vector<int16_t>(v.begin(), v.end()));
                        } else {
                            std::vector<float> f(v.size());
                            for (size_t i = 0; i < v.size(); ++i) f[i] = float(v[i]) / 16.0f;
                            hh.AddInput(name, n, h, w, ch, fl, f);
                        }
                    };
                    add("a", a, 4);
                    add("b", b, c.fl_b);
                    ASSERT_EQ(hh.Build(line), 0) << line << hh.printed();
                    ASSERT_EQ(hh.Run(), 0) << line;
                    for (const auto& [name, blob] : hh.store_->blobs_) {
                        if (!blob || name == "a_output" || name == "b_output" || !blob->data_) continue;
                        const auto* p = static_cast<const unsigned char*>(blob->data_);
                        out[form].insert(out[form].end(), p, p + blob->byte_count_);
                    }
                }
                ForcePortableKernels(false);
                ASSERT_FALSE(out[0].empty()) << line;
                EXPECT_EQ(out[0], out[1]) << line << " type " << type << " c " << ch;
            }
        }
}

}  // namespace
}  // namespace brevalto
