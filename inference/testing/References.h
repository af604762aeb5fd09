#pragma once
// Plain-loop references of the layers' results, written for clarity: the
// optimised paths are checked against them element by element.
#include <cstdint>
#include <vector>

namespace brevalto::testing {

// The fixed-point sum of a * 2^-fa and b * 2^-fb in exact arithmetic,
// requantised to fo (halves up) and clamped to the element's output range
// (int8: -128..127; int16: -2047..2047; relu raises the low end to 0).
int64_t ReferenceFixedSum(int64_t a, int64_t b, int fa, int fb, int fo, bool relu, int type);

// The softmax over c channels of values x (already scaled to float), with
// the block/tail split the layer uses for an input of element type `type`.
std::vector<float> ReferenceSoftmax(const std::vector<float>& x, int c, int type);

// A float product in double: out[m][n] = r(bias[n] + sum_k a[m][k] * w[n][k])
// with a row-major M x K and w row-major N x K (a 1x1 convolution's weights);
// r clamps at 0 when relu is non-zero.  magnitude[m][n] receives the sum of
// the terms' absolute values, the scale of the rounding a float kernel may
// show.
std::vector<double> ReferenceGemm(const std::vector<float>& a, const std::vector<float>& w,
                                  const std::vector<float>& bias, int M, int K, int N, int relu,
                                  std::vector<double>* magnitude = nullptr);

// A float convolution over an NHWC input (n x h x w x c_in) with weights per
// output channel in (kernel row, kernel column, input channel of the group)
// order, in double; output NHWC.  Pads are top, bottom, left, right.
struct ReferenceConvShape {
    int n, h, w, c_in, c_out, kernel_h, kernel_w, stride_h, stride_w, pad_top, pad_bottom, pad_left, pad_right,
        dilation_h, dilation_w, group, relu;
};
std::vector<double> ReferenceConv2D(const ReferenceConvShape& s, const std::vector<float>& input,
                                    const std::vector<float>& weights, const std::vector<float>& bias,
                                    std::vector<double>* magnitude = nullptr);

// A float transposed convolution over an NHWC input in double: input pixel
// (iy, ix) adds in(iy, ix, group's channels) . w(o, ky, kx, .) to output
// (iy * stride - pad + ky, ix * stride - pad + kx, o) when that lies inside
// out_h x out_w; then the bias and the ReLU.  Weights per output channel of a
// group in (kernel row, kernel column, every input channel) order, of which
// the group's channels are read.
struct ReferenceDeconvShape {
    int n, h, w, c_in, c_out, group, kernel, stride, pad, out_h, out_w, relu;
};
std::vector<double> ReferenceConvTranspose2D(const ReferenceDeconvShape& s, const std::vector<float>& input,
                                             const std::vector<float>& weights, const std::vector<float>& bias,
                                             std::vector<double>* magnitude = nullptr);
// A fixed-point product, plainly: out[m][n] = requantised(bias[n] + sum_k
// in[m][k] * w[n][k]) with w row-major N x K.  The sum is formed exactly
// and then cut to the width the rule names:
//   kSum32      one 32-bit wrapping sum (bias added in 32 bits)
//   kChunks512  32-bit wrapping sums over runs of 512 depths, added with the
//               bias in 64 bits
//   kLanes4     32-bit wrapping sums over the depths of each k mod 4, added
//               with the bias in 64 bits
//   kSum64      one 64-bit sum
// Requantisation by `shift` (left: saturate to the sum's width; right: halves
// up), act 2 the hard sigmoid clamp(x/8 + 1/2, 0, 1) at the sum's fraction
// length fa, then clamped to [lo, hi] (lo 0 for any other non-zero act).
enum class FixedSum { kSum32, kChunks512, kLanes4, kSum64 };
std::vector<int> ReferenceFixedGemm(const std::vector<int>& in, const std::vector<int>& w,
                                    const std::vector<int>& bias, int M, int K, int N, int shift, int act, int fa,
                                    FixedSum rule, int lo, int hi);

// A fixed-point convolution, plainly, with the shape rules of ReferenceConv2D
// (relu unused): the exact sum of bias[o] and the taps inside the input,
// requantised as ReferenceFixedGemm does with a 32-bit shift saturation.
std::vector<int> ReferenceFixedConv2D(const ReferenceConvShape& s, const std::vector<int>& input,
                                      const std::vector<int>& weights, const std::vector<int>& bias, int shift,
                                      int act, int fa, int lo, int hi);

}  // namespace brevalto::testing
