#include "inference/cpu/conv/Conv2DDepthwiseDirectFixed.h"

#include <cstdio>
#include <cstring>

#include "inference/core/MemStore.h"
#include "inference/core/ParallelFor.h"
#include "inference/cpu/conv/DepthwiseFixedKernels.h"

namespace brevalto {

namespace {

class RowBody : public ThreadLoopBody {
public:
    RowBody(const DepthwiseGeometry& g, const short* in, short* out, const short* w, const int* bias)
        : g_(g), in_(in), out_(out), w_(w), bias_(bias) {}
    void operator()(const Range& r) const override { depthwise_int16_rows(g_, in_, out_, w_, bias_, r.start, r.end); }

private:
    const DepthwiseGeometry& g_;
    const short* in_;
    short* out_;
    const short* w_;
    const int* bias_;
};

}  // namespace

const char* Conv2DDepthwiseDirectInt16Arm::ChooseKernel(const ConvParam& c, int in_h, int in_w, int* threaded) {
    int t = 0;
    const char* name = "forward_int16_c";
    const int C = c.channel_out_;
    const bool k3 = c.kernel_h_ == 3 && c.kernel_w_ == 3;
    const bool s1 = c.stride_h_ == 1 && c.stride_w_ == 1, s2 = c.stride_h_ == 2 && c.stride_w_ == 2;
    // The fast kernels read undilated windows.
    if (c.pad_top_ != c.pad_bottom_ || c.pad_left_ != c.pad_right_ || in_w < 2 || in_h < 2 || c.dilation_h_ != 1 ||
        c.dilation_w_ != 1) {
    } else if (c.pad_top_ == 1 && c.pad_left_ == 1 && k3 && s1 && C % 8 == 0) {
        name = "forward_int16_neon_8x_v3", t = 8192;
    } else if (c.pad_top_ == 1 && c.pad_left_ == 1 && k3 && s2 && C % 8 == 0) {
        name = "forward_int16_neon_8x_v2", t = 8192;
    } else if (c.pad_top_ == 0 && c.pad_left_ == 0 && k3 && (s1 || s2) && C % 8 == 0) {
        name = "forward_int16_neon_8x_pad0";
    } else if (c.pad_top_ == 0 && c.pad_left_ == 0 && c.kernel_h_ == 7 && c.kernel_w_ == 7 && C % 8 == 0 &&
               c.relu_ == 0) {
        name = "forward_int16_neon_8x_k7p0";
    } else if (c.pad_top_ == 0 && c.pad_left_ == 0 && c.kernel_h_ == 4 && c.kernel_w_ == 4 && C % 8 == 0 &&
               c.relu_ == 0) {
        name = "forward_int16_neon_8x_k4p0";
    } else if (C % 4 == 0) {
        name = "forward_int16_c4x_overflow", t = 4096;
    }
    if (threaded) *threaded = t;
    return name;
}

int Conv2DDepthwiseDirectInt16Arm::Refusal() const {
    if (m_layer_param.weight_type_ == 2) return 0;
    std::printf("%s depthwise int16 convolution needs weights of type 2, not %d\n", m_layer_param.layer_name_.c_str(),
                m_layer_param.weight_type_);
    return 2;
}

void Conv2DDepthwiseDirectInt16Arm::Rechoose() {
    const int h = m_bottom ? m_bottom->Height() : 0, w = m_bottom ? m_bottom->Width() : 0;
    m_name = ChooseKernel(m_conv_param, h, w, &m_threaded);
}

int Conv2DDepthwiseDirectInt16Arm::buildWeight(const signed char* data, std::shared_ptr<MemStore>& store) {
    if (const int r = Refusal()) return r;
    const ConvParam& c = m_conv_param;
    const int count = c.kernel_h_ * c.kernel_w_ * c.channel_out_;
    Blob scratch;
    const void* src = store->getWeight(scratch, data, count, m_layer_param.weight_store_type_);
    if (!src || !m_weight ||
        m_weight->Alloc(1, c.kernel_h_, c.kernel_w_, c.channel_out_, 2, m_layer_param.weight_fl_, 4,
                        kBlobUsagePlanned) != 0 ||
        !m_weight->data_)
        return 1;
    std::memcpy(m_weight->data_, src, static_cast<size_t>(count) * 2);
    Rechoose();
    return 0;
}

int Conv2DDepthwiseDirectInt16Arm::bindSharedWeight() {
    if (const int r = Refusal()) return r;
    Rechoose();
    return 0;
}

int Conv2DDepthwiseDirectInt16Arm::reshape(std::shared_ptr<MemStore>& store) {
    if (const int r = Conv2D::reshape(store)) return r;
    if (m_name[0] != '\0') Rechoose();
    return 0;
}

void Conv2DDepthwiseDirectInt16Arm::forward() {
    if (m_name[0] == '\0' || !m_weight || !m_weight->data_ || !m_bottom) {
        std::printf(" NOT_IMPLEMENTED\n");
        return;
    }
    const ConvParam& c = m_conv_param;
    const Blob& b = *m_bottom;
    if (m_top.Height() < 1 || m_top.Width() < 1 || !m_top.data_ || !b.data_) return;
    const DepthwiseGeometry g{b.Height(),  b.Width(),   m_top.Height(), m_top.Width(), c.channel_out_,
                              c.kernel_h_, c.kernel_w_, c.stride_h_,    c.stride_w_,   c.pad_top_,
                              c.pad_left_, c.dilation_h_, c.dilation_w_, c.relu_,      m_shift};
    const int64_t in_image = int64_t{b.Height()} * b.Width() * b.Channel();
    const int64_t out_image = int64_t{g.out_h} * g.out_w * g.channels;
    for (int n = 0; n < m_top.Num(); ++n) {
        const RowBody body(g, b.data<short>() + n * in_image, m_top.data<short>() + n * out_image,
                           m_weight->data<short>(), m_bias->data<int>());
        if (m_threaded > 0 && out_image >= m_threaded)
            ThreadFor(m_net, body, Range(0, g.out_h));
        else
            body(Range(0, g.out_h));
    }
}

}  // namespace brevalto
