#include "inference/cpu/conv/Conv2DIm2ColFixed.h"

#include <cstdio>

#include "inference/core/MemStore.h"
#include "inference/cpu/conv/Im2ColFixed.h"

namespace brevalto {

namespace {

int RoundUp(int v, int m) { return (v + m - 1) / m * m; }

// The GEMM kernels read K * N weights where the buffer holds K * N / group.
int RefuseGroups(const ConvParam& c, const LayerParam& l) {
    if (c.group_ == 1) return 0;
    std::printf("%s grouped fixed-point convolution (group %d) that is not depthwise is not supported\n",
                l.layer_name_.c_str(), c.group_);
    return 2;
}

template <class S>
int ShapeColumn(S& s, std::shared_ptr<MemStore>& store, int element) {
    s.m_col.SetBlobShape(1, s.m_top.Height(), s.m_top.Width(), s.alignChannel(), element, s.m_layer_param.bottom_fl_,
                         4, kBlobUsagePlanned);
    if (s.m_top.Height() <= 0 || s.m_top.Width() <= 0) {
        std::printf("%s output of %d x %d pixels has no column\n", s.m_layer_param.layer_name_.c_str(),
                    s.m_top.Height(), s.m_top.Width());
        return 2;
    }
    if (store->col_mem_size_ < s.m_col.byte_count_) store->col_mem_size_ = s.m_col.byte_count_;
    return 0;
}

template <class T, class S, class Fast>
bool FillColumn(S& s, int n, Fast fast) {
    const ConvParam& c = s.m_conv_param;
    const Blob& b = *s.m_bottom;
    const T* src = b.data<T>() + int64_t{n} * b.Height() * b.Width() * b.Channel();
    T* dst = s.m_col.template data<T>();
    const int oh = s.m_col.Height(), ow = s.m_col.Width(), ka = s.m_col.Channel();
    // The fast copiers read undilated windows and take the left pad from the top.
    const bool plain = c.dilation_h_ == 1 && c.dilation_w_ == 1 && c.pad_left_ == c.pad_top_ &&
                       c.pad_right_ == c.pad_bottom_;
    if (plain && fast(src, b.Channel(), b.Height(), b.Width(), c.kernel_h_, c.kernel_w_, c.pad_top_, c.pad_bottom_,
                      c.stride_h_, c.stride_w_, oh, ow, ka, dst))
        return true;
    im2col_generic<T>(src, dst, b.Height(), b.Width(), oh, ow, b.Channel(), ka, c);
    return false;
}

template <class T, class S>
void ForwardColumns(S& s) {
    if (s.kernelName()[0] == '\0' || !s.m_col.data_) {
        s.m_runtime(nullptr, nullptr, nullptr, nullptr, 0, 0, 0, 0, 0, 0, 0, 0);
        return;
    }
    const int M = s.m_top.Height() * s.m_top.Width();
    const int N = s.m_top.Channel();
    for (int n = 0; n < s.m_top.Num(); ++n) {
        s.im2col(n);
        gemm_forward_mt<T, int>(s.m_runtime, s.m_col.template data<T>(), s.m_top.template data<T>() + int64_t{n} * M * N,
                                s.m_weight->template data<T>(), s.m_bias->template data<int>(), s.m_shift,
                                s.m_conv_param.relu_, M, s.m_col.Channel(), s.m_weight->num_,
                                s.m_layer_param.bottom_fl_, s.m_layer_param.weight_fl_, s.m_top.fl_, s.m_net);
    }
}

}  // namespace

int Conv2DIm2ColInt16Arm::alignChannel() const {
    return RoundUp(m_conv_param.kernel_h_ * m_conv_param.kernel_w_ * m_conv_param.channel_in_, 4);
}

int Conv2DIm2ColInt16Arm::reshape(std::shared_ptr<MemStore>& store) {
    if (const int r = Conv2D::reshape(store)) return r;
    return ShapeColumn(*this, store, 2);
}

int Conv2DIm2ColInt16Arm::buildWeight(const signed char* data, std::shared_ptr<MemStore>& store) {
    if (const int r = RefuseGroups(m_conv_param, m_layer_param)) return r;
    return Conv2DGemmInt16Arm::buildWeight(data, store);
}

int Conv2DIm2ColInt16Arm::bindSharedWeight() {
    if (const int r = RefuseGroups(m_conv_param, m_layer_param)) return r;
    return Conv2DGemmInt16Arm::bindSharedWeight();
}

bool Conv2DIm2ColInt16Arm::im2col(int n) { return FillColumn<short>(*this, n, &im2colConv_int16); }

void Conv2DIm2ColInt16Arm::forward() { ForwardColumns<short>(*this); }

int Conv2DIm2ColInt8Arm::alignChannel() const {
    return RoundUp(m_conv_param.kernel_h_ * m_conv_param.kernel_w_ * m_conv_param.channel_in_, 8);
}

int Conv2DIm2ColInt8Arm::reshape(std::shared_ptr<MemStore>& store) {
    if (const int r = Conv2D::reshape(store)) return r;
    return ShapeColumn(*this, store, 1);
}

int Conv2DIm2ColInt8Arm::buildWeight(const signed char* data, std::shared_ptr<MemStore>& store) {
    if (const int r = RefuseGroups(m_conv_param, m_layer_param)) return r;
    return Conv2DGemmInt8Arm::buildWeight(data, store);
}

int Conv2DIm2ColInt8Arm::bindSharedWeight() {
    if (const int r = RefuseGroups(m_conv_param, m_layer_param)) return r;
    return Conv2DGemmInt8Arm::bindSharedWeight();
}

bool Conv2DIm2ColInt8Arm::im2col(int n) { return FillColumn<signed char>(*this, n, &im2colConv_int8); }

void Conv2DIm2ColInt8Arm::forward() { ForwardColumns<signed char>(*this); }

}  // namespace brevalto
