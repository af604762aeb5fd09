#include "inference/cpu/conv/Conv2DDepthwiseDirectFloatArm.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "inference/core/MemStore.h"
#include "inference/cpu/conv/ConvChoice.h"

namespace brevalto {

Conv2DDepthwiseDirectFloatArm::Conv2DDepthwiseDirectFloatArm(const ConvParam& conv_param,
                                                             const LayerParam& layer_param)
    : Conv2D(conv_param, layer_param) {}

bool Conv2DDepthwiseDirectFloatArm::Optimization(const ConvParam& c, const LayerParam& l) {
    return TypesAre(l, 4) && c.group_ >= 2 && c.group_ == c.channel_in_ && c.group_ == c.channel_out_;
}

DepthwiseFloatKernel Conv2DDepthwiseDirectFloatArm::ChooseKernel(const ConvParam& c, int in_h, int in_w) {
    // The 3x3 kernels read an undilated window placed by a padding of 1 on
    // every side, over at least two rows and columns; forward_float places
    // any window by its leading pads, so it serves every other case
    // (forward_float_c, its plain-loop twin, stays the reference).
    const bool symmetric = c.pad_top_ == c.pad_bottom_ && c.pad_left_ == c.pad_right_ && in_w >= 2 && in_h >= 2;
    const bool three = symmetric && c.kernel_h_ == 3 && c.kernel_w_ == 3 && c.pad_top_ == 1 && c.pad_left_ == 1 &&
                       c.dilation_h_ == 1 && c.dilation_w_ == 1 && (c.stride_h_ == 1 || c.stride_h_ == 2) &&
                       (c.stride_w_ == 1 || c.stride_w_ == 2);
    if (three && c.channel_out_ % 8 == 0) return &forward_float_neon_8x_pad_64bit;
    if (three && c.channel_out_ % 4 == 0) return &forward_float_neon_4x_pad;
    return &forward_float;
}

void Conv2DDepthwiseDirectFloatArm::Choose() {
    if (m_bottom) m_runtime = ChooseKernel(m_conv_param, m_bottom->Height(), m_bottom->Width());
}

int Conv2DDepthwiseDirectFloatArm::buildWeight(const signed char* data, std::shared_ptr<MemStore>& store) {
    const ConvParam& c = m_conv_param;
    const int count = weightCount();
    Blob scratch;
    std::vector<float> aligned;
    const float* src = alignedFloats(store->getWeight(scratch, data, count, m_layer_param.weight_store_type_),
                                     static_cast<size_t>(count), aligned);
    if (!src || !m_weight ||
        m_weight->Alloc(1, c.kernel_h_, c.kernel_w_, c.channel_out_, m_layer_param.weight_type_,
                        m_layer_param.weight_fl_, 4, kBlobUsagePlanned) != 0 ||
        !m_weight->data_)
        return 1;
    std::memcpy(m_weight->data_, src, static_cast<size_t>(count) * sizeof(float));
    Choose();
    return 0;
}

int Conv2DDepthwiseDirectFloatArm::bindSharedWeight() {
    Choose();
    return 0;
}

int Conv2DDepthwiseDirectFloatArm::reshape(std::shared_ptr<MemStore>& store) {
    if (const int r = Conv2D::reshape(store)) return r;
    // A new input size may leave the 3x3 kernels without their two rows.
    if (m_runtime) Choose();
    return 0;
}

void Conv2DDepthwiseDirectFloatArm::forward() {
    if (!m_runtime) {
        std::printf(" NOT_IMPLEMENTED\n");
        return;
    }
    const ConvParam& c = m_conv_param;
    const Blob& in = *m_bottom;
    if (m_top.Height() < 1 || m_top.Width() < 1 || !m_top.data_ || !in.data_) return;
    const int64_t in_image = int64_t{in.Height()} * in.Width() * in.Channel();
    const int64_t out_image = int64_t{m_top.Height()} * m_top.Width() * m_top.Channel();
    for (int b = 0; b < m_top.Num(); ++b)
        m_runtime(m_shift, in.data<float>() + b * in_image, m_top.data<float>() + b * out_image,
                  m_weight->data<float>(), m_bias->data<float>(), m_top.Height(), m_top.Width(), in.Height(),
                  in.Width(), c.channel_out_, c.pad_top_, c.pad_left_, c.kernel_h_, c.kernel_w_, c.stride_h_,
                  c.stride_w_, c.dilation_h_, c.dilation_w_, c.relu_, m_net);
}

}  // namespace brevalto
