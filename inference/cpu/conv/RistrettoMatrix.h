#pragma once
// The plain fixed-point (and float) matrix multiplier: out = act(X * W^T +
// bias), X being M rows of K values, W N rows of K values, bias N values at
// the sum's scale and out M rows of N values, all row-major and dense.
//
// Fixed-point forms (int8, int16): exact products summed in 32 bits (wrapping;
// int16 also in 64 bits), the bias added in the sum's width, then the
// requantisation of internal/FixedRequant.h by `shift` (output fraction length
// minus fl_a + fl_b); act 0 none, 2 hard sigmoid (which reads fl_a + fl_b),
// any other code ReLU, as in every fixed-point kernel.  int8 outputs lie in
// [-128, 127], int16 in [-2047, 2047].
// A left shift of a 32-bit int16 sum saturates like every other shift
// (nothing is left unwritten); the int16 form still returns 2 for codes
// above 2.
//
// Float forms: the engine's own float GEMM kernels (no BLAS); ReLU makes NaN 0.
//
// The object's five blob slots carry nothing the operations read; callers
// bracket their use with init() / release().  The operations are static,
// keep no state and may run on several threads on disjoint outputs.
#include <memory>

#include "inference/core/Blob.h"

namespace brevalto {

class RistrettoMatrix {
public:
    RistrettoMatrix() = default;
    ~RistrettoMatrix() { release(); }
    RistrettoMatrix(const RistrettoMatrix&) = delete;
    RistrettoMatrix& operator=(const RistrettoMatrix&) = delete;

    int init();
    void release();
    bool initialised() const { return m_slots[0] != nullptr; }

    static int ristretto_matrix_mul(const signed char* W, const int* bias, const signed char* X, signed char* out,
                                    int M, int N, int K, signed char use_bias, signed char act, int shift, int fl_a,
                                    int fl_b, int spare);
    static int ristretto_matrix_mul_16(const short* W, const int* bias, const short* X, short* out, int M, int N,
                                       int K, signed char use_bias, signed char act, int shift, bool acc32, int fl_a,
                                       int fl_b, int spare);
    static int ristretto_matrix_mul(const float* W, const float* bias, const float* X, float* out, int M, int N,
                                    int K, int use_bias, int relu);
    static int ristretto_matrix_mul(const float* W, const float* bias, const float* X, float* out, int M, int N,
                                    int K, int use_bias, int relu, int, int);

private:
    std::unique_ptr<Blob> m_slots[5];
};

}  // namespace brevalto
