#include "inference/cpu/conv/Conv2DGemmFloatArm.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "inference/core/MemStore.h"
#include "inference/cpu/conv/ConvChoice.h"
#include "inference/cpu/conv/GemmFloatKernels.h"

namespace brevalto {

namespace {

void NotImplemented(const float*, float*, const float*, const float*, int, int, int, int, int, int, int, int) {
    std::printf(" NOT_IMPLEMENTED\n");
}

}  // namespace

Conv2DGemmFloatArm::Conv2DGemmFloatArm(const ConvParam& conv_param, const LayerParam& layer_param)
    : Conv2D(conv_param, layer_param), m_runtime(&NotImplemented) {}

bool Conv2DGemmFloatArm::Optimization(const ConvParam& c, const LayerParam& l) {
    return TypesAre(l, 4) && c.group_ == 1 && PointwiseUnitGeometry(c);
}

int Conv2DGemmFloatArm::alignChannel() const {
    return m_conv_param.kernel_h_ * m_conv_param.kernel_w_ * m_conv_param.channel_in_;
}

Conv2DGemmFloatArm::Layout Conv2DGemmFloatArm::ChooseLayout() const {
    const int K = alignChannel(), N = m_conv_param.channel_out_;
    const bool float_input = m_layer_param.bottom_type_ == 4;
    if (N == 8 && m_conv_param.channel_in_ == 3) return Layout::kK3N8;
    if (!float_input) return Layout::kPlain;
    if (K % 4 == 0 && N % 16 == 0) return Layout::kPanels16;
    if (K % 4 == 0 && N % 8 == 0) return Layout::kPanels8;
    return Layout::kPanels16Padded;
}

void Conv2DGemmFloatArm::Bind(Layout layout) {
    m_layout = layout;
    switch (layout) {
        case Layout::kK3N8: m_runtime = &forward_float_k3n8; break;
        case Layout::kPanels16: m_runtime = &forward_float_n16x_k4x; break;
        case Layout::kPanels8: m_runtime = &forward_float_n8x_k4x; break;
        case Layout::kPanels4: m_runtime = &forward_float_n4x_k4x; break;
        case Layout::kPanels16Padded: m_runtime = &forward_float_n16x_padded; break;
        case Layout::kPlain: m_runtime = &forward_float_default; break;
    }
    m_bound = true;
}

int Conv2DGemmFloatArm::buildWeight(const signed char* data, std::shared_ptr<MemStore>& store) {
    const int K = alignChannel(), N = m_conv_param.channel_out_;
    Blob scratch;
    std::vector<float> aligned;
    const float* src = alignedFloats(store->getWeight(scratch, data, weightCount(), m_layer_param.weight_store_type_),
                                     static_cast<size_t>(weightCount()), aligned);
    const Layout layout = ChooseLayout();
    // The padded panels hold whole panels of 16 columns at depth K rounded up to 4.
    const bool padded = layout == Layout::kPanels16Padded;
    const int rows = padded ? (N + 15) / 16 * 16 : N, depth = padded ? (K + 3) / 4 * 4 : K;
    if (!src || !m_weight ||
        m_weight->Alloc(rows, 1, 1, depth, m_layer_param.weight_type_, m_layer_param.weight_fl_, 4,
                        kBlobUsagePlanned) != 0 ||
        !m_weight->data_)
        return 1;
    float* dst = m_weight->data<float>();
    switch (layout) {
        case Layout::kK3N8:
            for (int n = 0; n < 8; ++n)
                for (int k = 0; k < 3; ++k) dst[k * 8 + n] = src[n * 3 + k];
            break;
        case Layout::kPanels16: PackPanelsFromNK(src, K, N, 16, dst); break;
        case Layout::kPanels8: PackPanelsFromNK(src, K, N, 8, dst); break;
        case Layout::kPanels4: PackPanelsFromNK(src, K, N, 4, dst); break;
        case Layout::kPanels16Padded: PackPaddedPanelsFromNK(src, K, N, dst); break;
        case Layout::kPlain: std::memcpy(dst, src, static_cast<size_t>(N) * K * sizeof(float)); break;
    }
    Bind(layout);
    return 0;
}

int Conv2DGemmFloatArm::bindSharedWeight() {
    // Equal records laid the shared blob out for the same layout.
    Bind(ChooseLayout());
    return 0;
}

void Conv2DGemmFloatArm::forward() {
    const int M = m_top.Num() * m_top.Height() * m_top.Width();
    if (!m_bound) {
        m_runtime(nullptr, nullptr, nullptr, nullptr, 0, 0, 0, 0, 0, 0, 0, 0);
        return;
    }
    gemm_forward_mt<float, float>(m_runtime, m_bottom->data<float>(), m_top.data<float>(), m_weight->data<float>(),
                                  m_bias->data<float>(), m_shift, m_conv_param.relu_, M, m_bottom->Channel(),
                                  m_conv_param.channel_out_, m_layer_param.bottom_fl_, m_layer_param.weight_fl_, m_top.fl_,
                                  m_net);
}

}  // namespace brevalto
