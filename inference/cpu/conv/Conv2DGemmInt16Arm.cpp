#include "inference/cpu/conv/Conv2DGemmInt16Arm.h"

#include "inference/cpu/conv/ConvChoice.h"
#include "inference/cpu/conv/GemmFixedKernels.h"
#include "inference/cpu/conv/internal/FixedGemmStrategy.h"

namespace brevalto {

using fixed_gemm::NotImplemented;
using fixed_gemm::ReadPlainRows;
using fixed_gemm::Refusal;

Conv2DGemmInt16Arm::Conv2DGemmInt16Arm(const ConvParam& conv_param, const LayerParam& layer_param)
    : Conv2D(conv_param, layer_param), m_runtime(&NotImplemented<short>) {}

bool Conv2DGemmInt16Arm::Optimization(const ConvParam& c, const LayerParam& l) {
    return TypesAre(l, 2) && PointwiseUnitGeometry(c);
}

int Conv2DGemmInt16Arm::alignChannel() const {
    return m_conv_param.kernel_h_ * m_conv_param.kernel_w_ * m_conv_param.channel_in_;
}

Conv2DGemmInt16Arm::Choice Conv2DGemmInt16Arm::Choose(int K, int N) {
    const bool k4 = K % 4 == 0 && K <= 512;
    if (K == 8 && N == 16) return {Layout::kDepthMajor16, "forward_int16_n16k8_asm", &forward_int16_n16k8_asm};
    if (K == 16 && N == 16) return {Layout::kDepthMajor16, "forward_int16_n16_k4x", &forward_int16_n16_k4x};
    if (k4 && N == 16) return {Layout::kDepthMajor16, "forward_int16_n16_k4x", &forward_int16_n16_k4x};
    if (k4 && N % 16 == 0) return {Layout::kPanels16, "forward_int16_n16x_k4x", &forward_int16_n16x_k4x};
    if (k4 && N >= 5 && N % 4 == 0) return {Layout::kMixed, "forward_int16_n4x_k4x", &forward_int16_n4x_k4x};
    if (N == 2 && K % 8 == 0) return {Layout::kPlain, "forward_int16_n2_k8x", &forward_int16_n2_k8x};
    if (N == 4 && K % 8 == 0) return {Layout::kPlain, "forward_int16_n4_k8x", &forward_int16_n4_k8x};
    if (N == 3 && K % 8 == 0) return {Layout::kPlain, "forward_int16_n3_k8x", &forward_int16_n3_k8x};
    if (K <= 512) return {Layout::kPlain, "forward_int16_default", &forward_int16_default};
    if (N % 16 == 0) return {Layout::kPanels16, "forward_int16_n8x_k2048_v2", &forward_int16_n8x_k2048_v2};
    if (N % 8 == 0) return {Layout::kPlain, "forward_int16_n8x_k2048", &forward_int16_n8x_k2048};
    return {Layout::kPlain, "forward_int16_default_64bit", &forward_int16_default_64bit};
}

int Conv2DGemmInt16Arm::Bind() {
    if (const int r = Refusal(m_conv_param, m_layer_param, 2)) return r;
    m_choice = Choose(alignChannel(), m_conv_param.channel_out_);
    m_runtime = m_choice.kernel;
    m_bound = true;
    return 0;
}

int Conv2DGemmInt16Arm::buildWeight(const signed char* data, std::shared_ptr<MemStore>& store) {
    if (const int r = Refusal(m_conv_param, m_layer_param, 2)) return r;
    const int K = alignChannel(), N = m_conv_param.channel_out_;
    std::vector<short> rows;
    if (!ReadPlainRows(*this, data, store, K, rows) || !m_weight ||
        m_weight->Alloc(N, 1, 1, K, m_layer_param.weight_type_, m_layer_param.weight_fl_, 4, kBlobUsagePlanned) != 0 ||
        !m_weight->data_)
        return 1;
    const Choice choice = Choose(K, N);
    short* dst = m_weight->data<short>();
    switch (choice.layout) {
        case Layout::kPlain: std::memcpy(dst, rows.data(), rows.size() * sizeof(short)); break;
        case Layout::kDepthMajor16:
        case Layout::kPanels16:
            for (int n = 0; n < N / 16 * 16; ++n)
                for (int k = 0; k < K; ++k) dst[int64_t{n / 16} * 16 * K + int64_t{k} * 16 + n % 16] = rows[int64_t{n} * K + k];
            break;
        case Layout::kMixed: reshape_weights_bygroup_step4(dst, rows.data(), 16, N, K, 1); break;
    }
    return Bind();
}

int Conv2DGemmInt16Arm::bindSharedWeight() { return Bind(); }

void Conv2DGemmInt16Arm::forward() {
    if (!m_bound) {
        m_runtime(nullptr, nullptr, nullptr, nullptr, 0, 0, 0, 0, 0, 0, 0, 0);
        return;
    }
    // Every image of the batch: rows are pixels of all images in turn.
    const int M = m_top.Num() * m_top.Height() * m_top.Width();
    gemm_forward_mt<short, int>(m_runtime, m_bottom->data<short>(), m_top.data<short>(), m_weight->data<short>(),
                                m_bias->data<int>(), m_shift, m_conv_param.relu_, M, m_bottom->Channel(),
                                m_weight->num_, m_layer_param.bottom_fl_, m_layer_param.weight_fl_, m_top.fl_, m_net);
}

}  // namespace brevalto
