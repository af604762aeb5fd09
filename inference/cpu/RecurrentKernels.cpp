#include "inference/cpu/RecurrentKernels.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "inference/core/Blob.h"
#include "inference/core/CpuFeatures.h"
#include "inference/core/MemStore.h"
#include "inference/core/StringParser.h"
#include "inference/cpu/FastMath.h"
#include "inference/cpu/TensorLayer.h"

namespace brevalto {

namespace kernels {

void LstmGruSgemmPortable(int M, int N, int K, const float* A, const float* B, float* C) {
    const int vec = K & ~3;
    for (int m = 0; m < M; ++m) {
        const float* a = A + static_cast<int64_t>(m) * K;
        for (int r = 0; r < N; ++r) {
            const float* b = B + static_cast<int64_t>(r) * K;
            float lane[4] = {0, 0, 0, 0};
            for (int k = 0; k < vec; k += 4)
                for (int l = 0; l < 4; ++l) lane[l] = std::fma(a[k + l], b[k + l], lane[l]);
            float single = 0.0f;
            for (int k = vec; k < K; ++k) single = std::fma(a[k], b[k], single);
            float& c = C[static_cast<int64_t>(m) * N + r];
            c = c + (((lane[0] + lane[1]) + (lane[2] + lane[3])) + single);
        }
    }
}

void LstmGruSigmoidPortable(float* x, unsigned n) {
    const unsigned groups = n & ~3u;
    for (unsigned i = 0; i < groups; ++i) {
        const float s = fastmath::FastExp(-x[i]) + 1.0f;
        x[i] = fastmath::RecipRefine(fastmath::RecipEstimate(s), s);
    }
    for (unsigned i = groups; i < n; ++i) x[i] = 1.0f / (std::exp(-x[i]) + 1.0f);
}

#if !defined(CALV_X86_KERNELS)
void LstmGruSgemmAvx2(int M, int N, int K, const float* A, const float* B, float* C) {
    LstmGruSgemmPortable(M, N, K, A, B, C);
}
void LstmGruSigmoidAvx2(float* x, unsigned n) { LstmGruSigmoidPortable(x, n); }
#endif

}  // namespace kernels

namespace {

using SgemmFn = void (*)(int, int, int, const float*, const float*, float*);
using InPlaceFn = void (*)(float*, unsigned);

#if defined(CALV_X86_KERNELS)
const SgemmFn kSgemmFast = CpuHasAvx2Fma() ? &kernels::LstmGruSgemmAvx2 : nullptr;
const InPlaceFn kSigmoidFast = CpuHasAvx2Fma() ? &kernels::LstmGruSigmoidAvx2 : nullptr;
#else
const SgemmFn kSgemmFast = nullptr;
const InPlaceFn kSigmoidFast = nullptr;
#endif

}  // namespace

void LstmGruSgemm(int M, int N, int K, float* A, float* B, float* C, float, float) {
    if (M <= 0 || N <= 0 || K < 0) return;
    pickKernel(kSgemmFast, &kernels::LstmGruSgemmPortable)(M, N, K, A, B, C);
}

void LstmGruTanh(float* x, unsigned n) {
    for (unsigned i = 0; i < n; ++i) {
        const float v = x[i];
        if (v > 5.0f) {
            x[i] = 1.0f;
        } else if (v <= -5.0f) {
            x[i] = -1.0f;
        } else {
            const float s = v * v;
            float p = s + 378.0f;
            p = std::fma(p, s, 17325.0f);
            p = std::fma(p, s, 135135.0f);
            float q = std::fma(28.0f, s, 3150.0f);
            q = std::fma(q, s, 62370.0f);
            q = std::fma(q, s, 135135.0f);
            x[i] = (p * v) / q;
        }
    }
}

void LstmGruRelu(float* x, unsigned n) {
    for (unsigned i = 0; i < n; ++i) x[i] = x[i] > 0.0f ? x[i] : 0.0f;
}

void LstmGruSigmoid(float* x, unsigned n) { pickKernel(kSigmoidFast, &kernels::LstmGruSigmoidPortable)(x, n); }

void LstmGruHardSigmoid(float* x, unsigned n) {
    const float slope = 0.2f;  // 0x3E4CCCCD
    const unsigned groups = n & ~3u;
    for (unsigned i = 0; i < groups; ++i) {
        // Comparisons that let NaN through, as a vector max / min does.
        float v = std::fma(x[i], slope, 0.5f);
        if (v < 0.0f) v = 0.0f;
        if (v > 1.0f) v = 1.0f;
        x[i] = v;
    }
    for (unsigned i = groups; i < n; ++i) {
        const float v = x[i];
        if (!(v >= -2.5f))
            x[i] = 0.0f;
        else if (v > 2.5f)
            x[i] = 1.0f;
        else
            x[i] = std::fma(v, slope, 0.5f);
    }
}

int32_t RecurrentActivationCode(const std::string& name) {
    if (name == "tanh") return TANH;
    if (name == "relu") return RELU;
    return 0;
}

RecurrentActivationFn RecurrentActivationFor(int32_t code) {
    switch (code) {
        case TANH: return &LstmGruTanh;
        case RELU: return &LstmGruRelu;
        case SIGMOID: return &LstmGruSigmoid;
        case HARD_SIGMOID: return &LstmGruHardSigmoid;
        default: return nullptr;
    }
}

bool ReadRecurrentWeights(MemStore& store, const signed char* weights, int& pos, Blob& blob, int32_t rows,
                          int32_t cols, const std::string& name) {
    const int64_t count = static_cast<int64_t>(rows) * cols;
    blob.name_ = name;
    if (rows < 0 || cols < 0 || count > INT32_MAX / 4) {
        std::printf("%s: %d x %d weights cannot be held\n", name.c_str(), rows, cols);
        std::fflush(stdout);
        return false;
    }
    if (blob.Alloc(1, 1, rows, cols, 4, 0, 4, kBlobUsagePlanned) != 0 && count > 0) {
        std::printf("%s: no memory for %d x %d weights\n", name.c_str(), rows, cols);
        std::fflush(stdout);
        return false;
    }
    if (count == 0) return true;
    const signed char* at = weights ? weights + pos : nullptr;
    Blob decoded;
    const void* values = at ? store.getWeight(decoded, at, static_cast<int>(count), 4) : nullptr;
    const int bytes = at ? store.getWeightOffset(at, static_cast<int>(count), 4) : 0;
    if (!values || bytes <= 0) {
        std::printf("%s: weight record at %d cannot be read\n", name.c_str(), pos);
        std::fflush(stdout);
        return false;
    }
    std::memcpy(blob.data_, values, static_cast<size_t>(count) * 4);
    pos += bytes;
    return true;
}

bool ResizeRecurrentState(Blob& state, int32_t items, int32_t width, int32_t fl) {
    const int64_t keep = std::min<int64_t>(state.data_ ? state.count_ : 0, static_cast<int64_t>(items) * width);
    std::vector<float> kept(static_cast<size_t>(std::max<int64_t>(keep, 0)));
    if (keep > 0) std::memcpy(kept.data(), state.data_, kept.size() * sizeof(float));
    state.free();
    if (static_cast<int64_t>(items) * width == 0) {
        state.SetBlobShape(items, 1, 1, width, 4, fl, 4, kBlobUsagePlanned);
        return true;
    }
    if (state.Alloc(items, 1, 1, width, 4, fl, 4, kBlobUsagePlanned) != 0) return false;
    if (!kept.empty()) std::memcpy(state.data_, kept.data(), kept.size() * sizeof(float));
    return true;
}

void ReadRecurrentHead(StringParser& p, std::string& name, int32_t& hidden_size) {
    p.NextString();
    name = p.NextString();
    NextIntToken(p, hidden_size);
}

void ReadRecurrentFlag(StringParser& p, bool& flag) {
    int32_t v = 0;
    if (NextIntToken(p, v)) flag = v == 1;
}

void ReadRecurrentOutputNumbers(StringParser& p, int32_t& top_type, int32_t& top_fl) {
    int32_t numbers[8] = {0, 0, top_type, top_fl, 0, 0, 0, 0};
    for (int32_t& v : numbers)
        if (!NextIntToken(p, v)) break;
    top_type = numbers[2];
    top_fl = numbers[3];
}

void ReadSigmoidGateActivations(StringParser& p, int32_t& activation, RecurrentActivationFn& fn, int32_t& gate) {
    activation = RecurrentActivationCode(p.NextString());
    fn = activation ? RecurrentActivationFor(activation) : nullptr;
    gate = p.NextString() == "sigmoid" ? SIGMOID : 0;
}

const char* SigmoidGateProblem(RecurrentActivationFn fn, int32_t gate, int32_t hidden_size) {
    if (!fn) return "the activation is neither tanh nor relu";
    if (gate != SIGMOID) return "the gate activation is not sigmoid";
    if (hidden_size < 1) return "the hidden size is below 1";
    return nullptr;
}

Blob* FindRecurrentInput(MemStore& store, const std::string& bottom) {
    Blob* blob = FindOutputBlob(store, bottom);
    if (!blob) RecurrentLog("Can not find layer name = %s !!!\n", bottom.c_str());
    return blob;
}

void RecurrentLog(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
    std::fflush(stdout);
}

bool RecurrentProblem(const std::string& layer, const char* problem) {
    if (problem) RecurrentLog("%s parameters error: %s\n", layer.c_str(), problem);
    return problem != nullptr;
}

void RecurrentConditionFailed(const std::string& layer, const char* failed) {
    if (failed) RecurrentLog("%s parameters error in %s\n", layer.c_str(), failed);
}

void ClearRecurrentState(Blob* state) {
    if (state && state->data_) std::memset(state->data_, 0, static_cast<size_t>(state->byte_count_));
}

}  // namespace brevalto
