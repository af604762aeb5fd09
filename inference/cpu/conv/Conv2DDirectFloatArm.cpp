#include "inference/cpu/conv/Conv2DDirectFloatArm.h"

#include <cstdio>
#include <vector>

#include "inference/core/MemStore.h"
#include "inference/cpu/conv/ConvChoice.h"

namespace brevalto {

Conv2DDirectFloatArm::Conv2DDirectFloatArm(const ConvParam& conv_param, const LayerParam& layer_param)
    : Conv2D(conv_param, layer_param) {}

bool Conv2DDirectFloatArm::Optimization(const ConvParam& c, const LayerParam& l) {
    if (!TypesAre(l, 4) || c.group_ != 1 || !AllPads(c, 1) || c.kernel_h_ != 3 || c.kernel_w_ != 3 ||
        c.stride_h_ != 1 || c.stride_w_ != 1 || c.dilation_h_ != 1 || c.dilation_w_ != 1)
        return false;
    return (c.channel_in_ == 1 && (c.channel_out_ == 1 || c.channel_out_ == 12)) ||
           ((c.channel_in_ == 4 || c.channel_in_ == 8) && c.channel_out_ == 4);
}

DirectFloatKernel Conv2DDirectFloatArm::KernelOfPair() const {
    const int cin = m_conv_param.channel_in_, cout = m_conv_param.channel_out_;
    if (cin == 1 && cout == 1) return &forward_float_conv2d_k1n1;
    if (cin == 1 && cout == 12) return &forward_float_conv2d_k1n12;
    if (cin == 4 && cout == 4) return &forward_float_conv2d_k4n4;
    if (cin == 8 && cout == 4) return &forward_float_conv2d_k8n4;
    return nullptr;
}

int Conv2DDirectFloatArm::buildWeight(const signed char* data, std::shared_ptr<MemStore>& store) {
    const int cin = m_conv_param.channel_in_, cout = m_conv_param.channel_out_, count = 9 * cin;
    Blob scratch;
    std::vector<float> aligned;
    const float* src = alignedFloats(store->getWeight(scratch, data, weightCount(), m_layer_param.weight_store_type_),
                                     static_cast<size_t>(weightCount()), aligned);
    if (!src || !m_weight ||
        m_weight->Alloc(cout, 1, 1, count, m_layer_param.weight_type_, m_layer_param.weight_fl_, 4,
                        kBlobUsagePlanned) != 0 ||
        !m_weight->data_)
        return 1;
    // For each tap and input channel, the output channels side by side.
    float* dst = m_weight->data<float>();
    for (int o = 0; o < cout; ++o)
        for (int k = 0; k < count; ++k) dst[k * cout + o] = src[o * count + k];
    m_runtime = KernelOfPair();
    return 0;
}

int Conv2DDirectFloatArm::bindSharedWeight() {
    // Equal records packed the shared blob for the same pair.
    m_runtime = KernelOfPair();
    return 0;
}

void Conv2DDirectFloatArm::forward() {
    if (!m_runtime) {
        std::printf(" NOT_IMPLEMENTED\n");
        return;
    }
    const Blob& in = *m_bottom;
    if (!in.data_ || !m_top.data_) return;
    const int64_t in_image = int64_t{in.Height()} * in.Width() * in.Channel();
    const int64_t out_image = int64_t{m_top.Height()} * m_top.Width() * m_top.Channel();
    for (int b = 0; b < m_top.Num(); ++b)
        m_runtime(in.data<float>() + b * in_image, m_top.data<float>() + b * out_image, m_weight->data<float>(),
                  m_bias->data<float>(), m_conv_param.relu_, in.Height(), in.Width(), in.Channel(), m_top.Channel(),
                  m_net);
}

}  // namespace brevalto
