#include "inference/cpu/conv/Conv2DIndirectFloat.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <new>

#include "inference/core/MemStore.h"
#include "inference/core/ParallelFor.h"
#include "inference/cpu/conv/ConvChoice.h"

namespace brevalto {

namespace {

struct TileJob {
    IndirectFloatUkernel ukernel;
    const float* const* indirection;  // the image's first entry
    const float* packed;
    const float* bias;
    float* output;  // the image's first output value
    size_t P, mr, nr, ks, kc, co, groups, cout, group_stride;
    int relu;

    void Tile(size_t t) const {
        const size_t first = t * mr;
        const size_t valid = std::min(mr, P - first);
        const float** entries = const_cast<const float**>(indirection + t * mr * ks);
        for (size_t g = 0; g < groups; ++g)
            for (size_t n = 0; n < co; n += nr)
                ukernel(valid, std::min(nr, co - n), kc, ks * mr, entries, packed + g * group_stride + n * ks * kc,
                        output + first * cout + g * co + n, bias + g * co + n, cout, nr, relu, g * kc);
    }
};

class TileBody : public ThreadLoopBody {
public:
    explicit TileBody(const TileJob& job) : job_(job) {}
    void operator()(const Range& range) const override {
        for (int t = range.start; t < range.end; ++t) job_.Tile(static_cast<size_t>(t));
    }

private:
    const TileJob& job_;
};

}  // namespace

Conv2DIndirectFloat::Conv2DIndirectFloat(const ConvParam& conv_param, const LayerParam& layer_param)
    : Conv2D(conv_param, layer_param) {}

int Conv2DIndirectFloat::buildWeight(const signed char* data, std::shared_ptr<MemStore>& store) {
    const ConvParam& c = m_conv_param;
    const int G = c.group_, CI = c.channel_in_ / G, CO = c.channel_out_ / G, KS = c.kernel_h_ * c.kernel_w_;
    Blob scratch;
    std::vector<float> aligned;
    const float* src = alignedFloats(store->getWeight(scratch, data, weightCount(), m_layer_param.weight_store_type_),
                                     static_cast<size_t>(weightCount()), aligned);
    buildIndirectRun();
    const int blocks = (CO + nr_ - 1) / nr_;
    const int64_t rows = int64_t{G} * blocks * nr_;
    if (!src || !m_weight || rows > INT32_MAX / std::max(1, KS * CI) ||
        m_weight->Alloc(static_cast<int32_t>(rows), 1, 1, KS * CI, m_layer_param.weight_type_,
                        m_layer_param.weight_fl_, 4, kBlobUsagePlanned) != 0 ||
        !m_weight->data_)
        return 1;
    try {
        zero_row_.assign(static_cast<size_t>(c.channel_in_), 0.0f);
        last_input_ = nullptr;  // a filled buffer may point at the old zero row
    } catch (const std::bad_alloc&) {
        return 1;
    }
    Blob converted;
    const float* weights = getWeightData(converted, weightCount(), src);
    if (!weights) return 1;
    // Alloc zero-fills: the missing channels of each last block stay 0.
    indirect_conv2d_pack_f32(G, CO, KS, CI, nr_, weights, m_weight->data<float>());
    return 0;
}

const float* Conv2DIndirectFloat::getWeightData(Blob&, int, const float* weights) { return weights; }

int Conv2DIndirectFloat::bindSharedWeight() {
    // Equal records packed the shared blob for the same tile.
    buildIndirectRun();
    try {
        zero_row_.assign(static_cast<size_t>(m_conv_param.channel_in_), 0.0f);
        last_input_ = nullptr;  // a filled buffer may point at the old zero row
    } catch (const std::bad_alloc&) {
        return 1;
    }
    return 0;
}

bool Conv2DIndirectFloat::Refill() {
    const ConvParam& c = m_conv_param;
    const Blob& in = *m_bottom;
    const size_t P = static_cast<size_t>(m_top.Height()) * m_top.Width();
    const size_t KS = static_cast<size_t>(c.kernel_h_) * c.kernel_w_;
    const size_t per_image = (P + mr_ - 1) / mr_ * mr_ * KS;
    const size_t images = static_cast<size_t>(std::max(0, in.Num()));
    try {
        indirection_.assign(per_image * images, nullptr);
    } catch (const std::exception&) {  // no memory, or more entries than a vector holds
        indirection_.clear();
        last_input_ = nullptr;
        return false;
    }
    const size_t image_values = static_cast<size_t>(in.Height()) * in.Width() * in.Channel();
    for (size_t b = 0; b < images; ++b)
        indirection_init_conv2d(indirection_.data() + b * per_image, in.data<float>() + b * image_values,
                                zero_row_.data(), in.Height(), in.Width(), in.Channel() * sizeof(float),
                                m_top.Height(), m_top.Width(), c.kernel_h_, c.kernel_w_, c.stride_h_, c.stride_w_,
                                c.dilation_h_, c.dilation_w_, c.pad_top_, c.pad_left_, mr_);
    last_out_h_ = m_top.Height();
    last_out_w_ = m_top.Width();
    last_in_h_ = in.Height();
    last_in_w_ = in.Width();
    last_num_ = in.Num();
    last_input_ = in.data_;
    ++fills_;
    return true;
}

void Conv2DIndirectFloat::forward() {
    if (!ukernel_ || !m_weight || !m_weight->data_ || !m_bottom) {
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
    const size_t G = c.group_, CI = c.channel_in_ / G, CO = c.channel_out_ / G;
    const size_t KS = static_cast<size_t>(c.kernel_h_) * c.kernel_w_;
    const size_t mr = mr_, nr = nr_;
    const size_t P = static_cast<size_t>(m_top.Height()) * m_top.Width();
    const size_t tiles = (P + mr - 1) / mr, full = P / mr;
    TileJob job{ukernel_,
                nullptr,
                m_weight->data<float>(),
                m_bias->data<float>(),
                nullptr,
                P,
                mr,
                nr,
                KS,
                CI,
                CO,
                G,
                static_cast<size_t>(c.channel_out_),
                (CO + nr - 1) / nr * nr * KS * CI,
                relu_};
    for (int b = 0; b < m_top.Num(); ++b) {
        job.indirection = indirection_.data() + b * tiles * mr * KS;
        job.output = m_top.data<float>() + b * P * c.channel_out_;
        ParallelForWork(m_net, TileBody(job), Range(0, static_cast<int>(full)),
                        static_cast<double>(full * mr) * KS * CI * CO * G);
        if (full < tiles) job.Tile(full);
    }
}

bool Conv2DIndirectFloatArm::Optimization(const ConvParam&, const LayerParam& l) { return TypesAre(l, 4); }

void Conv2DIndirectFloatArm::buildIndirectRun() {
    const int CO = m_conv_param.group_ > 0 ? m_conv_param.channel_out_ / m_conv_param.group_ : 0;
    if (CO == 1 || CO == 2) {
        mr_ = 6, nr_ = 2, ukernel_ = &indirect_ukernel_6x2;
    } else if (CO == 3 || CO == 4) {
        mr_ = 4, nr_ = 4, ukernel_ = &indirect_ukernel_4x4;
    } else {
        mr_ = 6, nr_ = 8, ukernel_ = &indirect_ukernel_6x8;
    }
}

}  // namespace brevalto
