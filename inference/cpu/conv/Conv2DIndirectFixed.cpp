#include "inference/cpu/conv/Conv2DIndirectFixed.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>

#include "inference/core/MemStore.h"
#include "inference/core/ParallelFor.h"
#include "inference/cpu/conv/ConvChoice.h"

namespace brevalto {

namespace {

template <class T>
struct TileJob {
    typename Conv2DIndirectFixed<T>::Ukernel ukernel;
    const T* const* indirection;  // the image's first entry
    const T* packed;
    const int* bias;
    T* output;  // the image's first output value
    size_t P, mr, nr, ks, kc, co, block_stride;
    int relu, shift;

    void Tile(size_t t) const {
        const size_t first = t * mr;
        const size_t valid = std::min(mr, P - first);
        const T** entries = const_cast<const T**>(indirection + t * mr * ks);
        for (size_t n = 0; n < co; n += nr)
            ukernel(valid, std::min(nr, co - n), kc, ks * mr, entries, packed + n / nr * block_stride,
                    output + first * co + n, bias + n, co, mr, nr, relu, shift);
    }
};

template <class T>
class TileBody : public ThreadLoopBody {
public:
    explicit TileBody(const TileJob<T>& job) : job_(job) {}
    void operator()(const Range& range) const override {
        for (int t = range.start; t < range.end; ++t) job_.Tile(static_cast<size_t>(t));
    }

private:
    const TileJob<T>& job_;
};

void Pack(size_t co, size_t ks, size_t ci, size_t nr, const short* w, short* packed) {
    indirect_conv2d_pack_int16(co, ks, ci, nr, w, packed);
}
void Pack(size_t co, size_t ks, size_t ci, size_t nr, const signed char* w, signed char* packed) {
    int8_indirect_conv2d_pack(co, ks, ci, nr, w, packed);
}
void Fill(const short** b, const short* in, const short* zero, size_t ih, size_t iw, size_t ps, size_t oh, size_t ow,
          const ConvParam& c, size_t mr) {
    int16_indirection_init_conv2d(b, in, zero, ih, iw, ps, oh, ow, c.kernel_h_, c.kernel_w_, c.stride_h_, c.stride_w_,
                                  c.dilation_h_, c.dilation_w_, c.pad_top_, c.pad_left_, mr);
}
void Fill(const signed char** b, const signed char* in, const signed char* zero, size_t ih, size_t iw, size_t ps,
          size_t oh, size_t ow, const ConvParam& c, size_t mr) {
    int8_indirection_init_conv2d(b, in, zero, ih, iw, ps, oh, ow, c.kernel_h_, c.kernel_w_, c.stride_h_, c.stride_w_,
                                 c.dilation_h_, c.dilation_w_, c.pad_top_, c.pad_left_, mr);
}

}  // namespace

template <class T>
Conv2DIndirectFixed<T>::Conv2DIndirectFixed(const ConvParam& conv_param, const LayerParam& layer_param)
    : Conv2D(conv_param, layer_param) {}

template <class T>
int Conv2DIndirectFixed<T>::Refusal() const {
    const char* name = m_layer_param.layer_name_.c_str();
    const int type = static_cast<int>(sizeof(T));
    if (m_layer_param.weight_type_ != type) {
        std::printf("%s indirect fixed-point convolution needs weights of type %d, not %d\n", name, type,
                    m_layer_param.weight_type_);
        return 2;
    }
    if (m_conv_param.group_ != 1) {
        std::printf("%s grouped fixed-point convolution (group %d) that is not depthwise is not supported\n", name,
                    m_conv_param.group_);
        return 2;
    }
    // The int8 blocks hold runs of 8 input channels and 8 output channels.
    if (sizeof(T) == 1 && (m_conv_param.channel_in_ % 8 != 0 || m_conv_param.channel_out_ % 8 != 0)) {
        std::printf("%s indirect int8 convolution needs channel counts in multiples of 8, not %d -> %d\n", name,
                    m_conv_param.channel_in_, m_conv_param.channel_out_);
        return 2;
    }
    return 0;
}

template <class T>
int Conv2DIndirectFixed<T>::buildWeight(const signed char* data, std::shared_ptr<MemStore>& store) {
    if (const int r = Refusal()) return r;
    const ConvParam& c = m_conv_param;
    const size_t CI = c.channel_in_, CO = c.channel_out_, KS = static_cast<size_t>(c.kernel_h_) * c.kernel_w_;
    Blob scratch;
    const auto* src =
        static_cast<const T*>(store->getWeight(scratch, data, weightCount(), m_layer_param.weight_store_type_));
    buildIndirectRun();
    const size_t blocks = (CO + nr_ - 1) / nr_;
    if (!src || !m_weight ||
        m_weight->Alloc(static_cast<int>(blocks * nr_), 1, 1, static_cast<int>(KS * CI), m_layer_param.weight_type_,
                        m_layer_param.weight_fl_, 4, kBlobUsagePlanned) != 0 ||
        !m_weight->data_)
        return 1;
    try {
        zero_row_.assign(CI, T(0));
    } catch (const std::exception&) {
        return 1;
    }
    std::memset(m_weight->data_, 0, blocks * nr_ * KS * CI * sizeof(T));
    Pack(CO, KS, CI, nr_, src, m_weight->data<T>());
    return 0;
}

template <class T>
int Conv2DIndirectFixed<T>::bindSharedWeight() {
    if (const int r = Refusal()) return r;
    buildIndirectRun();
    try {
        zero_row_.assign(m_conv_param.channel_in_, T(0));
    } catch (const std::exception&) {
        return 1;
    }
    return 0;
}

template <class T>
bool Conv2DIndirectFixed<T>::Refill() {
    const ConvParam& c = m_conv_param;
    const Blob& in = *m_bottom;
    const size_t mr = mr_, KS = static_cast<size_t>(c.kernel_h_) * c.kernel_w_;
    const size_t P = static_cast<size_t>(m_top.Height()) * m_top.Width();
    const size_t per_image = (P + mr - 1) / mr * mr * KS;
    try {
        indirection_.assign(per_image * m_top.Num(), nullptr);
    } catch (const std::exception&) {
        indirection_.clear();
        last_out_h_ = 0;
        return false;
    }
    const size_t image = static_cast<size_t>(in.Height()) * in.Width() * in.Channel();
    for (int b = 0; b < m_top.Num(); ++b)
        Fill(indirection_.data() + b * per_image, in.data<T>() + b * image, zero_row_.data(), in.Height(), in.Width(),
             in.Channel() * sizeof(T), m_top.Height(), m_top.Width(), c, mr);
    last_out_h_ = m_top.Height();
    last_out_w_ = m_top.Width();
    last_in_h_ = in.Height();
    last_in_w_ = in.Width();
    last_num_ = in.Num();
    last_input_ = in.data_;
    ++fills_;
    return true;
}

template <class T>
void Conv2DIndirectFixed<T>::forward() {
    if (!ukernel_ || !m_weight || !m_weight->data_ || !m_bottom || zero_row_.empty()) {
        std::printf(" NOT_IMPLEMENTED\n");
        return;
    }
    const ConvParam& c = m_conv_param;
    if (m_top.Height() < 1 || m_top.Width() < 1 || m_top.Num() < 1 || !m_top.data_ || !m_bottom->data_) return;
    if (m_top.Height() != last_out_h_ || m_top.Width() != last_out_w_ || m_bottom->Height() != last_in_h_ ||
        m_bottom->Width() != last_in_w_ || m_bottom->Num() != last_num_ || m_bottom->data_ != last_input_) {
        if (!Refill()) {
            std::printf("%s has no memory for its indirection buffer\n", m_layer_param.layer_name_.c_str());
            return;
        }
    }
    relu_ = c.relu_;
    const size_t CI = c.channel_in_, CO = c.channel_out_, KS = static_cast<size_t>(c.kernel_h_) * c.kernel_w_;
    const size_t mr = mr_, nr = nr_;
    const size_t P = static_cast<size_t>(m_top.Height()) * m_top.Width();
    const size_t tiles = (P + mr - 1) / mr, full = P / mr;
    TileJob<T> job{ukernel_, nullptr, m_weight->data<T>(), m_bias->data<int>(), nullptr, P, mr, nr, KS, CI, CO,
                   nr * KS * CI, relu_, m_shift};
    for (int b = 0; b < m_top.Num(); ++b) {
        job.indirection = indirection_.data() + b * tiles * mr * KS;
        job.output = m_top.data<T>() + b * P * CO;
        ParallelForWork(m_net, TileBody<T>(job), Range(0, static_cast<int>(full)),
                        static_cast<double>(full) * mr * CO * KS * CI);
        if (full < tiles) job.Tile(full);
    }
}

template class Conv2DIndirectFixed<short>;
template class Conv2DIndirectFixed<signed char>;

bool Conv2DIndirectInt16Arm::Optimization(const ConvParam& c, const LayerParam& l) {
    return TypesAre(l, 2) && !(c.kernel_h_ == 1 && c.kernel_w_ == 1) &&
           int64_t{c.kernel_h_} * c.kernel_w_ * c.channel_in_ <= 512;
}

void Conv2DIndirectInt16Arm::buildIndirectRun() {
    mr_ = 4, nr_ = 8;
    switch (m_conv_param.channel_in_ % 4) {
        case 1: ukernel_ = &int16_indirect_ukernel_4x8_remain1, name_ = "int16_indirect_ukernel_4x8_remain1"; break;
        case 2: ukernel_ = &int16_indirect_ukernel_4x8_remain2, name_ = "int16_indirect_ukernel_4x8_remain2"; break;
        case 3: ukernel_ = &int16_indirect_ukernel_4x8_remain3, name_ = "int16_indirect_ukernel_4x8_remain3"; break;
        default: ukernel_ = &int16_indirect_ukernel_4x8, name_ = "int16_indirect_ukernel_4x8"; break;
    }
}

bool Conv2DIndirectInt8Arm::Optimization(const ConvParam& c, const LayerParam& l) {
    return TypesAre(l, 1) && !(c.kernel_h_ == 1 && c.kernel_w_ == 1) && c.channel_in_ != 8 &&
           c.channel_in_ % 16 == 8 && c.channel_out_ % 8 == 0;
}

void Conv2DIndirectInt8Arm::buildIndirectRun() {
    mr_ = 2, nr_ = 8;
    ukernel_ = &int8_indirect_ukernel_2x8;
    name_ = "int8_indirect_ukernel_2x8";
}

}  // namespace brevalto
