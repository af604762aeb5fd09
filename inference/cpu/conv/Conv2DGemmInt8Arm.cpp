#include "inference/cpu/conv/Conv2DGemmInt8Arm.h"

#include "inference/core/CpuFeatures.h"
#include "inference/cpu/conv/ConvChoice.h"
#include "inference/cpu/conv/GemmFixedKernels.h"
#include "inference/cpu/conv/Int8PairKernels.h"
#include "inference/cpu/conv/internal/FixedGemmStrategy.h"

namespace brevalto {

using fixed_gemm::NotImplemented;
using fixed_gemm::ReadPlainRows;
using fixed_gemm::Refusal;

Conv2DGemmInt8Arm::Conv2DGemmInt8Arm(const ConvParam& conv_param, const LayerParam& layer_param)
    : Conv2D(conv_param, layer_param), m_runtime(&NotImplemented<signed char>) {}

bool Conv2DGemmInt8Arm::Optimization(const ConvParam& c, const LayerParam& l) {
    return TypesAre(l, 1) && PointwiseUnitGeometry(c);
}

int Conv2DGemmInt8Arm::alignChannel() const {
    return m_conv_param.kernel_h_ * m_conv_param.kernel_w_ * m_conv_param.channel_in_;
}

Conv2DGemmInt8Arm::Choice Conv2DGemmInt8Arm::Choose(int K, int N) {
    const Layout row = Layout::kRow;
    if (K == 8 && N == 8) return {row, "forward_int8_n8_k8_asm", &forward_int8_n8_k8_asm};
    if (K == 8 && N == 16) return {row, "forward_int8_n16_k8_asm", &forward_int8_n16_k8_asm};
    if (K == 16 && N == 16) return {row, "forward_int8_n16_k16_asm", &forward_int8_n16_k16_asm};
    if (K == 24 && N == 8) return {row, "forward_int8_k8xn8x", &forward_int8_k8xn8x};
    if (K == 24 && N % 8 == 0) return {row, "forward_int8_n8x_k24_asm", &forward_int8_n8x_k24_asm};
    if (K == 16 && N % 8 == 0) return {row, "forward_int8_n8x_k16", &forward_int8_n8x_k16};
    if (K % 16 == 0 && N % 8 == 0) return {Layout::kGrouped, "forward_int8_n8x_k16x", &forward_int8_n8x_k16x};
    if (K == 8 && N % 8 == 0) return {row, "forward_int8_n8x_k8", &forward_int8_n8x_k8};
    if (K == 72 && N % 8 == 0) return {row, "forward_int8_n8x_k72", &forward_int8_n8x_k72};
    if (K % 8 == 0 && N % 8 == 0) return {row, "forward_int8_k8xn8x", &forward_int8_k8xn8x};
    if (K == 144 && N % 4 == 0) return {row, "forward_int8_n4x_k144", &forward_int8_n4x_k144};
    if (K == 16) return {row, "forward_int8_k16", &forward_int8_k16};
    if (K == 72 && N % 4 == 0) return {row, "forward_int8_n4x_k72", &forward_int8_n4x_k72};
    return {row, "forward_int8_default", &forward_int8_default};
}

int Conv2DGemmInt8Arm::Bind() {
    if (const int r = Refusal(m_conv_param, m_layer_param, 1)) return r;
    const int K = alignChannel(), N = m_conv_param.channel_out_;
    m_choice = Choose(K, N);
    m_runtime = m_choice.kernel;
    m_bound = true;
    m_pairs.clear();
    if (!CpuHasAvx2Fma() || PortableKernelsForced() || !m_weight || !m_weight->data_ || K < 1 || N < 1 ||
        int64_t{m_weight->count_} < int64_t{N} * K)
        return 0;
    // The packed form from the logical rows, whichever layout the weights hold.
    const signed char* w = m_weight->data<signed char>();
    std::vector<signed char> rows(w, w + int64_t{N} * K);
    if (m_choice.layout == Layout::kGrouped)
        for (int n = 0; n < N; ++n)
            for (int k = 0; k < K; ++k)
                rows[int64_t{n} * K + k] = w[int64_t{n / 8} * 8 * K + (k / 16) * 128 + (n % 8) * 16 + k % 16];
    m_pairs.resize(int8_pair_pack_size(K, N));
    int8_pair_pack(m_pairs.data(), rows.data(), K, N);
    const short* packed = m_pairs.data();
    const auto chosen = m_choice.kernel;
    m_runtime = [packed, chosen, K, N](const signed char* in, signed char* out, const signed char* W, const int* bias,
                                    int shift, int act, int M, int depth, int n, int fl_in, int fl_weight, int fl_out) {
        if (depth != K || n != N)  // not the matrix the weights were packed for
            chosen(in, out, W, bias, shift, act, M, depth, n, fl_in, fl_weight, fl_out);
        else
            forward_int8_pairs(in, out, packed, bias, shift, act, M, depth, n, fl_in + fl_weight);
    };
    return 0;
}

int Conv2DGemmInt8Arm::buildWeight(const signed char* data, std::shared_ptr<MemStore>& store) {
    if (const int r = Refusal(m_conv_param, m_layer_param, 1)) return r;
    const int K = alignChannel(), N = m_conv_param.channel_out_;
    std::vector<signed char> rows;
    if (!ReadPlainRows(*this, data, store, K, rows) || !m_weight ||
        m_weight->Alloc(N, 1, 1, K, m_layer_param.weight_type_, m_layer_param.weight_fl_, 4, kBlobUsagePlanned) != 0 ||
        !m_weight->data_)
        return 1;
    const Choice choice = Choose(K, N);
    if (choice.layout == Layout::kGrouped)
        reshape_weights_bygroup(m_weight->data<signed char>(), rows.data(), N, K, 16);
    else
        std::memcpy(m_weight->data_, rows.data(), rows.size());
    return Bind();
}

int Conv2DGemmInt8Arm::bindSharedWeight() { return Bind(); }

void Conv2DGemmInt8Arm::forward() {
    if (!m_bound) {
        m_runtime(nullptr, nullptr, nullptr, nullptr, 0, 0, 0, 0, 0, 0, 0, 0);
        return;
    }
    const int M = m_top.Num() * m_top.Height() * m_top.Width();
    gemm_forward_mt<signed char, int>(m_runtime, m_bottom->data<signed char>(), m_top.data<signed char>(),
                                      m_weight->data<signed char>(), m_bias->data<int>(), m_shift, m_conv_param.relu_,
                                      M, m_bottom->Channel(), m_weight->num_, m_layer_param.bottom_fl_,
                                      m_layer_param.weight_fl_, m_top.fl_, m_net);
}

}  // namespace brevalto
