#include "inference/testing/References.h"

#include <algorithm>
#include <cmath>

#include "inference/cpu/FastMath.h"

namespace brevalto::testing {

using fastmath::FastExp;
using fastmath::RecipEstimate;
using fastmath::RecipRefine;

int64_t ReferenceFixedSum(int64_t a, int64_t b, int fa, int fb, int fo, bool relu, int type) {
    const double v = std::ldexp(static_cast<double>(a), -fa) + std::ldexp(static_cast<double>(b), -fb);
    const int64_t r = static_cast<int64_t>(std::floor(std::ldexp(v, fo) + 0.5));
    const int64_t hi = type == 1 ? 127 : 2047;
    const int64_t lo = relu ? 0 : (type == 1 ? -128 : -2047);
    return std::clamp(r, lo, hi);
}

std::vector<float> ReferenceSoftmax(const std::vector<float>& x, int c, int type) {
    const int count = static_cast<int>(x.size());
    const int pixels = count / c;
    std::vector<float> y(count);
    auto exact = [&](int p) {
        float m = x[p * c];
        for (int k = 1; k < c; ++k) m = std::max(m, x[p * c + k]);
        float sum = 0;
        for (int k = 0; k < c; ++k) sum += (y[p * c + k] = std::exp(x[p * c + k] - m));
        for (int k = 0; k < c; ++k) y[p * c + k] /= sum;
    };
    if (c == 2) {
        // Pairs go 16 values at a time (int8: 32), float adding one block of 8.
        int fast = type == 1 ? count / 32 * 32 : count / 16 * 16;
        if (type == 4 && count - fast >= 8) fast += 8;
        for (int i = 0; i < count; i += 2) {
            const float d = x[i + 1] - x[i];
            y[i] = i < fast ? RecipEstimate(FastExp(d) + 1.0f) : 1.0f / (std::exp(d) + 1.0f);
            y[i + 1] = 1.0f - y[i];
        }
    } else if (c == 3 || c == 4) {
        const int blocked = c == 3 ? pixels / 8 * 8 : pixels / 4 * 4;
        for (int p = 0; p < pixels; ++p) {
            if (p >= blocked) {
                exact(p);
                continue;
            }
            const float* v = &x[p * c];
            const float m = c == 3 ? std::max(std::max(v[0], v[1]), v[2])
                                   : std::max(std::max(v[0], v[1]), std::max(v[2], v[3]));
            float e[4];
            for (int k = 0; k < c; ++k) e[k] = FastExp(v[k] - m);
            const float sum = c == 3 ? (e[0] + e[1]) + e[2] : (e[0] + e[1]) + (e[2] + e[3]);
            const float r = c == 3 ? RecipRefine(RecipRefine(RecipEstimate(sum), sum), sum) : RecipEstimate(sum);
            for (int k = 0; k < c; ++k) y[p * c + k] = e[k] * r;
        }
    } else {
        const int fast = count / 16 * 16;
        for (int p = 0; p < pixels; ++p) {
            float m = x[p * c];
            for (int k = 1; k < c; ++k) m = std::max(m, x[p * c + k]);
            float sum = 0;
            for (int k = 0; k < c; ++k) {
                const int i = p * c + k;
                sum += (y[i] = i < fast ? FastExp(x[i] - m) : std::exp(x[i] - m));
            }
            for (int k = 0; k < c; ++k) y[p * c + k] /= sum;
        }
    }
    return y;
}

std::vector<double> ReferenceGemm(const std::vector<float>& a, const std::vector<float>& w,
                                  const std::vector<float>& bias, int M, int K, int N, int relu,
                                  std::vector<double>* magnitude) {
    std::vector<double> out(static_cast<size_t>(M) * N);
    if (magnitude) magnitude->assign(out.size(), 0.0);
    for (int m = 0; m < M; ++m)
        for (int n = 0; n < N; ++n) {
            double sum = bias[n];
            double mag = std::fabs(static_cast<double>(bias[n]));
            for (int k = 0; k < K; ++k) {
                const double p = static_cast<double>(a[static_cast<size_t>(m) * K + k]) * w[static_cast<size_t>(n) * K + k];
                sum += p;
                mag += std::fabs(p);
            }
            out[static_cast<size_t>(m) * N + n] = relu && sum < 0 ? 0.0 : sum;
            if (magnitude) (*magnitude)[static_cast<size_t>(m) * N + n] = mag;
        }
    return out;
}

std::vector<double> ReferenceConv2D(const ReferenceConvShape& s, const std::vector<float>& input,
                                    const std::vector<float>& weights, const std::vector<float>& bias,
                                    std::vector<double>* magnitude) {
    const int oh = (s.h + s.pad_top + s.pad_bottom - (s.kernel_h - 1) * s.dilation_h - 1) / s.stride_h + 1;
    const int ow = (s.w + s.pad_left + s.pad_right - (s.kernel_w - 1) * s.dilation_w - 1) / s.stride_w + 1;
    const int gi = s.c_in / s.group, go = s.c_out / s.group;
    std::vector<double> out(static_cast<size_t>(s.n) * oh * ow * s.c_out);
    if (magnitude) magnitude->assign(out.size(), 0.0);
    size_t at = 0;
    for (int b = 0; b < s.n; ++b)
        for (int y = 0; y < oh; ++y)
            for (int x = 0; x < ow; ++x)
                for (int o = 0; o < s.c_out; ++o, ++at) {
                    const int g = o / go;
                    double sum = bias.empty() ? 0.0 : bias[o];
                    double mag = std::fabs(sum);
                    for (int ky = 0; ky < s.kernel_h; ++ky)
                        for (int kx = 0; kx < s.kernel_w; ++kx) {
                            const int iy = y * s.stride_h - s.pad_top + ky * s.dilation_h;
                            const int ix = x * s.stride_w - s.pad_left + kx * s.dilation_w;
                            if (iy < 0 || iy >= s.h || ix < 0 || ix >= s.w) continue;
                            for (int c = 0; c < gi; ++c) {
                                const double v = input[((static_cast<size_t>(b) * s.h + iy) * s.w + ix) * s.c_in + g * gi + c];
                                const double wt =
                                    weights[((static_cast<size_t>(o) * s.kernel_h + ky) * s.kernel_w + kx) * gi + c];
                                sum += v * wt;
                                mag += std::fabs(v * wt);
                            }
                        }
                    out[at] = s.relu && sum < 0 ? 0.0 : sum;
                    if (magnitude) (*magnitude)[at] = mag;
                }
    return out;
}

std::vector<double> ReferenceConvTranspose2D(const ReferenceDeconvShape& s, const std::vector<float>& input,
                                             const std::vector<float>& weights, const std::vector<float>& bias,
                                             std::vector<double>* magnitude) {
    const int k = s.kernel, ci = s.c_in / s.group, co = s.c_out / s.group;
    std::vector<double> out(static_cast<size_t>(s.n) * s.out_h * s.out_w * s.c_out, 0.0);
    std::vector<double> mag(out.size(), 0.0);
    for (int b = 0; b < s.n; ++b)
        for (int iy = 0; iy < s.h; ++iy)
            for (int ix = 0; ix < s.w; ++ix)
                for (int o = 0; o < s.c_out; ++o) {
                    const int g = o / co, u = o % co;
                    for (int ky = 0; ky < k; ++ky)
                        for (int kx = 0; kx < k; ++kx) {
                            const int oy = iy * s.stride - s.pad + ky, ox = ix * s.stride - s.pad + kx;
                            if (oy < 0 || oy >= s.out_h || ox < 0 || ox >= s.out_w) continue;
                            const size_t at = ((static_cast<size_t>(b) * s.out_h + oy) * s.out_w + ox) * s.c_out + o;
                            for (int c = 0; c < ci; ++c) {
                                const double p =
                                    static_cast<double>(
                                        input[((static_cast<size_t>(b) * s.h + iy) * s.w + ix) * s.c_in + g * ci + c]) *
                                    weights[((static_cast<size_t>(u) * k + ky) * k + kx) * s.c_in + g * ci + c];
                                out[at] += p;
                                mag[at] += std::fabs(p);
                            }
                        }
                }
    for (size_t i = 0; i < out.size(); ++i) {
        out[i] += bias[i % s.c_out];
        mag[i] += std::fabs(bias[i % s.c_out]);
        if (s.relu && out[i] < 0) out[i] = 0;
    }
    if (magnitude) *magnitude = mag;
    return out;
}

namespace {

using Wide = __int128;

Wide Pow2(int e) { return Wide{1} << e; }

int RequantiseReference(Wide acc, int shift, int act, int fa, bool wide64, int lo, int hi) {
    Wide t = acc;
    int s = shift;
    if (act == 2) {
        const int m = fa < -2 ? -2 - fa : 0;
        const int f = fa + m;
        t = acc * Pow2(m) + Pow2(f + 2);
        if (t < 0) t = 0;
        if (t > Pow2(f + 3)) t = Pow2(f + 3);
        s = shift - m - 3;
    }
    Wide u;
    if (s >= 0) {
        u = t * Pow2(s);
        const Wide top = wide64 ? Wide{INT64_MAX} : Wide{INT32_MAX};
        const Wide bottom = wide64 ? Wide{INT64_MIN} : Wide{INT32_MIN};
        if (u > top) u = top;
        if (u < bottom) u = bottom;
    } else {
        // Floor division of t + half by 2^-s.
        const Wide num = t + Pow2(-s - 1), den = Pow2(-s);
        u = num >= 0 ? num / den : -((-num + den - 1) / den);
    }
    const int low = act != 0 ? 0 : lo;
    if (u < low) u = low;
    if (u > hi) u = hi;
    return static_cast<int>(u);
}

int64_t Wrap(Wide v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

}  // namespace

std::vector<int> ReferenceFixedGemm(const std::vector<int>& in, const std::vector<int>& w,
                                    const std::vector<int>& bias, int M, int K, int N, int shift, int act, int fa,
                                    FixedSum rule, int lo, int hi) {
    std::vector<int> out(static_cast<size_t>(M) * N);
    for (int m = 0; m < M; ++m)
        for (int n = 0; n < N; ++n) {
            Wide parts[4] = {0, 0, 0, 0};
            Wide chunks = 0, chunk = 0, exact = 0;
            for (int k = 0; k < K; ++k) {
                const Wide p = Wide{in[static_cast<size_t>(m) * K + k]} * w[static_cast<size_t>(n) * K + k];
                exact += p;
                parts[k % 4] += p;
                chunk += p;
                if ((k + 1) % 512 == 0) {
                    chunks += Wrap(chunk);
                    chunk = 0;
                }
            }
            Wide acc = 0;
            switch (rule) {
                case FixedSum::kSum32: acc = Wrap(exact + bias[n]); break;
                case FixedSum::kChunks512: acc = chunks + Wrap(chunk) + bias[n]; break;
                case FixedSum::kLanes4:
                    acc = Wrap(parts[0]) + Wrap(parts[1]) + Wrap(parts[2]) + Wrap(parts[3]) + bias[n];
                    break;
                case FixedSum::kSum64: acc = exact + bias[n]; break;
            }
            out[static_cast<size_t>(m) * N + n] =
                RequantiseReference(acc, shift, act, fa, rule != FixedSum::kSum32, lo, hi);
        }
    return out;
}

std::vector<int> ReferenceFixedConv2D(const ReferenceConvShape& s, const std::vector<int>& input,
                                      const std::vector<int>& weights, const std::vector<int>& bias, int shift,
                                      int act, int fa, int lo, int hi) {
    const int oh = (s.h + s.pad_top + s.pad_bottom - (s.kernel_h - 1) * s.dilation_h - 1) / s.stride_h + 1;
    const int ow = (s.w + s.pad_left + s.pad_right - (s.kernel_w - 1) * s.dilation_w - 1) / s.stride_w + 1;
    const int gi = s.c_in / s.group, go = s.c_out / s.group;
    std::vector<int> out(static_cast<size_t>(s.n) * oh * ow * s.c_out);
    size_t at = 0;
    for (int n = 0; n < s.n; ++n)
        for (int oy = 0; oy < oh; ++oy)
            for (int ox = 0; ox < ow; ++ox)
                for (int o = 0; o < s.c_out; ++o) {
                    const int g = o / go;
                    Wide acc = bias[o];
                    for (int ky = 0; ky < s.kernel_h; ++ky)
                        for (int kx = 0; kx < s.kernel_w; ++kx) {
                            const int y = oy * s.stride_h - s.pad_top + ky * s.dilation_h;
                            const int x = ox * s.stride_w - s.pad_left + kx * s.dilation_w;
                            if (y < 0 || y >= s.h || x < 0 || x >= s.w) continue;
                            for (int c = 0; c < gi; ++c)
                                acc += Wide{input[((static_cast<size_t>(n) * s.h + y) * s.w + x) * s.c_in + g * gi + c]} *
                                       weights[((static_cast<size_t>(o) * s.kernel_h + ky) * s.kernel_w + kx) * gi + c];
                        }
                    out[at++] = RequantiseReference(acc, shift, act, fa, false, lo, hi);
                }
    return out;
}

}  // namespace brevalto::testing
