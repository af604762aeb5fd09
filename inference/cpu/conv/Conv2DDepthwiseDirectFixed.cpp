#include "inference/cpu/conv/Conv2DDepthwiseDirectFixed.h"

#include <cstdio>
#include <cstring>

#include "inference/core/MemStore.h"
#include "inference/core/ParallelFor.h"
#include "inference/cpu/conv/DepthwiseFixedKernels.h"

namespace brevalto {

namespace {

DepthwiseKernel<short> KernelOf(const char* name, const short*) { return depthwise_int16_kernel(name); }
DepthwiseKernel<signed char> KernelOf(const char* name, const signed char*) { return depthwise_int8_kernel(name); }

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

bool FitStrides(const ConvParam& c, int in_h, int in_w) {
    return (c.stride_h_ == 1 && c.stride_w_ == 1) ||
           (c.stride_h_ == 2 && c.stride_w_ == 2 && in_h % 2 == 0 && in_w % 2 == 0);
}

const char* Conv2DDepthwiseDirectInt8Arm::ChooseKernel(const ConvParam& c, int in_h, int in_w, int* threaded) {
    int t = 0;
    const char* name = "forward_int8_c";
    const int C = c.channel_out_;
    const bool k3 = c.kernel_h_ == 3 && c.kernel_w_ == 3, fit = FitStrides(c, in_h, in_w);
    const bool p1 = c.pad_top_ == 1 && c.pad_left_ == 1, p0 = c.pad_top_ == 0 && c.pad_left_ == 0;
    if (c.pad_top_ != c.pad_bottom_ || c.pad_left_ != c.pad_right_ || in_w < 2 || in_h < 2 || c.dilation_h_ != 1 ||
        c.dilation_w_ != 1) {
    } else if (p1 && k3 && C % 16 == 0 && fit) {
        name = "forward_int8_neon_16x";
    } else if (p1 && k3 && C == 8 && c.stride_h_ == 1 && c.stride_w_ == 1) {
        name = "forward_int8_neon_c8";
    } else if (p1 && k3 && C % 8 == 0 && fit) {
        name = "forward_int8_neon_c8x_p1";
    } else if (p0 && k3 && C % 16 == 0 && fit) {
        name = "forward_int8_neon_16x_no_pad";
    } else if (p0 && k3 && C % 8 == 0 && fit) {
        name = "forward_int8_neon_c8x_p0";
    } else if (C % 8 == 0 && c.kernel_h_ == 5 && c.kernel_w_ == 5) {
        name = "forward_int8_c4x", t = 8192;
    } else if (C % 16 == 0) {
        name = "forward_int8_16times";
    }
    if (threaded) *threaded = t;
    return name;
}

template <class T>
int Conv2DDepthwiseDirectFixed<T>::Refusal() const {
    const int type = static_cast<int>(sizeof(T));
    if (m_layer_param.weight_type_ == type) return 0;
    std::printf("%s depthwise fixed-point convolution needs weights of type %d, not %d\n",
                m_layer_param.layer_name_.c_str(), type, m_layer_param.weight_type_);
    return 2;
}

template <class T>
void Conv2DDepthwiseDirectFixed<T>::Rechoose() {
    const int h = m_bottom ? m_bottom->Height() : 0, w = m_bottom ? m_bottom->Width() : 0;
    m_name = chooseKernel(h, w, nullptr);
    m_runtime = KernelOf(m_name, static_cast<const T*>(nullptr));
    m_packed.clear();
    if constexpr (sizeof(T) == 2) {
        if (m_runtime == &forward_int16_neon_8x_v3 && m_weight && m_weight->data_) {
            m_packed.resize(static_cast<size_t>(depthwise_int16_packed_size(m_conv_param.channel_out_)));
            depthwise_int16_pack_v3(m_weight->data<short>(), m_conv_param.channel_out_, m_packed.data());
        }
    }
}

template <class T>
int Conv2DDepthwiseDirectFixed<T>::buildWeight(const signed char* data, std::shared_ptr<MemStore>& store) {
    if (const int r = Refusal()) return r;
    const ConvParam& c = m_conv_param;
    const int count = c.kernel_h_ * c.kernel_w_ * c.channel_out_;
    Blob scratch;
    const void* src = store->getWeight(scratch, data, count, m_layer_param.weight_store_type_);
    if (!src || !m_weight ||
        m_weight->Alloc(1, c.kernel_h_, c.kernel_w_, c.channel_out_, sizeof(T), m_layer_param.weight_fl_, 4,
                        kBlobUsagePlanned) != 0 ||
        !m_weight->data_)
        return 1;
    std::memcpy(m_weight->data_, src, static_cast<size_t>(count) * sizeof(T));
    Rechoose();
    return 0;
}

template <class T>
int Conv2DDepthwiseDirectFixed<T>::bindSharedWeight() {
    if (const int r = Refusal()) return r;
    Rechoose();
    return 0;
}

template <class T>
int Conv2DDepthwiseDirectFixed<T>::reshape(std::shared_ptr<MemStore>& store) {
    if (const int r = Conv2D::reshape(store)) return r;
    if (m_name[0] != '\0') Rechoose();
    return 0;
}

template <class T>
void Conv2DDepthwiseDirectFixed<T>::forward() {
    if (!m_runtime || !m_weight || !m_weight->data_ || !m_bottom) {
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
    const T* weights = m_packed.empty() ? m_weight->data<T>() : m_packed.data();
    for (int n = 0; n < m_top.Num(); ++n)
        m_runtime(g, b.data<T>() + n * in_image, m_top.data<T>() + n * out_image, weights, m_bias->data<int>(), m_net);
}

template class Conv2DDepthwiseDirectFixed<short>;
template class Conv2DDepthwiseDirectFixed<signed char>;

}  // namespace brevalto
