#pragma once
// The carried-matte blend of the matte smoother, its hottest loop:
//   out[p] = pred[p] + min(1 - k / exp(5 * motion[p]), 0.9) * (input[p] - pred[p])
// Still pixels keep (1 - k) of the new matte, fast ones up to 0.9.  Eight
// pixels per round with a polynomial exponential and a refined reciprocal;
// the pixels after the last full round use std::exp and a division.

namespace vorpa {

void BlendCarriedMatte(const float* input, const float* pred, const float* motion, float k, float* out, int count);

// The plain form with std::exp and a division on every pixel (the yardstick
// of tests and benchmarks).
void BlendCarriedMatteReference(const float* input, const float* pred, const float* motion, float k, float* out,
                                int count);

namespace kernels {
void BlendCarriedMattePortable(const float* input, const float* pred, const float* motion, float k, float* out,
                               int count);
void BlendCarriedMatteAvx2(const float* input, const float* pred, const float* motion, float k, float* out,
                           int count);
// Single-precision exponential by range reduction and a fifth-degree
// polynomial (the vector form computes the same steps eight lanes wide).
float PolyExp(float x);
}  // namespace kernels

}  // namespace vorpa
