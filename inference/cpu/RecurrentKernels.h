#pragma once
// The float helpers of the recurrent layers (LSTM, GRU, SRU).  Their results
// are defined operation by operation, so the portable and vector forms give
// the same bits:
//  - LstmGruSgemm(M, N, K, A, B, C): C[m*N + r] += dot(A row m, B row r), all
//    rows of K row-major.  The dot product takes K in blocks of 16, then of
//    4, in one four-lane accumulator (lane l: k mod 4 = l, fused
//    multiply-adds), the K mod 4 single products in a sum of their own from
//    zero (fused too); dot = ((l0 + l1) + (l2 + l3)) + singles.  alpha and
//    beta are not applied: the product is always added.
//  - LstmGruTanh: 1 above 5, -1 at or below -5, else the rational x * P / Q
//    of degree 7 / 6 (it slightly exceeds 1 in magnitude near the limits).
//  - LstmGruRelu: x when x > 0, else 0 (NaN too).
//  - LstmGruSigmoid: groups of four take R(s) refined once, s = E(-x) + 1
//    (the engine's fast exponential and reciprocal estimate); the last
//    n mod 4 values take 1 / (exp(-x) + 1).
//  - LstmGruHardSigmoid: groups of four min(max(x * 0.2 + 0.5, 0), 1), fused;
//    the tail 0 below -2.5 or for NaN, 1 above 2.5, else the fused line.
#include <cstdint>
#include <memory>
#include <string>

namespace brevalto {

class Blob;
class MemStore;
class StringParser;

// Activation codes of the recurrent layers' lines.
enum RecurrentActivation : int32_t { TANH = 1, RELU = 2, SIGMOID = 3, HARD_SIGMOID = 4 };

using RecurrentActivationFn = void (*)(float*, unsigned);

void LstmGruSgemm(int M, int N, int K, float* A, float* B, float* C, float alpha, float beta);
void LstmGruTanh(float* x, unsigned n);
void LstmGruRelu(float* x, unsigned n);
void LstmGruSigmoid(float* x, unsigned n);
void LstmGruHardSigmoid(float* x, unsigned n);

namespace kernels {
void LstmGruSgemmPortable(int M, int N, int K, const float* A, const float* B, float* C);
void LstmGruSgemmAvx2(int M, int N, int K, const float* A, const float* B, float* C);
void LstmGruSigmoidPortable(float* x, unsigned n);
void LstmGruSigmoidAvx2(float* x, unsigned n);
}  // namespace kernels

// The activation name of a recurrent line: TANH or RELU, else 0.
int32_t RecurrentActivationCode(const std::string& name);
// The function of a code (LstmGruTanh, LstmGruRelu, LstmGruSigmoid,
// LstmGruHardSigmoid), or null.
RecurrentActivationFn RecurrentActivationFor(int32_t code);

// Reads count float32 weights at weights + pos through the store's decoder
// into blob (allocated as rows x cols floats, named name) and advances pos
// by the bytes the record occupies.  False, after a line naming the layer,
// when the record cannot be read.
bool ReadRecurrentWeights(MemStore& store, const signed char* weights, int& pos, Blob& blob, int32_t rows,
                          int32_t cols, const std::string& name);

// Sizes a float state of items x width values, keeping the first items'
// values and zeroing the rest; false when there is no memory for it.
bool ResizeRecurrentState(Blob& state, int32_t items, int32_t width, int32_t fl);

// What the recurrent layers share around their kernels.
//
// The head of a line, "<type> <name> <H>": the name and the hidden size.
void ReadRecurrentHead(StringParser& p, std::string& name, int32_t& hidden_size);
// The next number as a flag (set by 1, cleared by any other); kept when the
// text ends first.
void ReadRecurrentFlag(StringParser& p, bool& flag);
// The 8 numbers before the blob names: the third is the output type, the
// fourth its fraction length (each kept when the text ends first).
void ReadRecurrentOutputNumbers(StringParser& p, int32_t& top_type, int32_t& top_fl);
// "<activation> <gate activation>" of a layer with a sigmoid gate: the
// activation's code and function (null unless tanh or relu), and SIGMOID or
// 0 for the gate.
void ReadSigmoidGateActivations(StringParser& p, int32_t& activation, RecurrentActivationFn& fn, int32_t& gate);
// The first refusals of such a layer, or null.
const char* SigmoidGateProblem(RecurrentActivationFn fn, int32_t gate, int32_t hidden_size);
// The input blob, or null after a line naming it.
Blob* FindRecurrentInput(MemStore& store, const std::string& bottom);
// printf, then a flush of stdout.
void RecurrentLog(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;
// True, after "<layer> parameters error: <problem>", when there is a problem.
bool RecurrentProblem(const std::string& layer, const char* problem);
// "<layer> parameters error in <failed>" when a condition failed.
void RecurrentConditionFailed(const std::string& layer, const char* failed);
// Zeroes the whole state, when there is one.
void ClearRecurrentState(Blob* state);

}  // namespace brevalto
