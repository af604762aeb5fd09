#include "inference/cpu/conv/Conv2D.h"

#include <cstdio>
#include <cstring>
#include <limits>

#include "inference/core/MemStore.h"
#include "inference/cpu/TensorLayer.h"

namespace brevalto {

Conv2D::Conv2D(const ConvParam& conv_param, const LayerParam& layer_param)
    : m_conv_param(conv_param), m_layer_param(layer_param) {}

Conv2D::~Conv2D() {
    if (!m_weight_shared) {
        // No later layer may find blobs that are gone.
        if (auto store = m_owner_store.lock()) {
            for (const std::string& key : {getWeightName(), getBiasName()}) {
                auto it = store->blobs_.find(key);
                if (it != store->blobs_.end() && (it->second == m_weight || it->second == m_bias))
                    store->blobs_.erase(it);
            }
        }
        delete m_weight;
        delete m_bias;
    }
}

int Conv2D::weightCount() const {
    const ConvParam& c = m_conv_param;
    if (c.group_ < 1) return -1;
    const int64_t count = int64_t{c.kernel_h_} * c.kernel_w_ * c.channel_in_ * c.channel_out_ / c.group_;
    return (count < 0 || count > std::numeric_limits<int32_t>::max()) ? -1 : static_cast<int>(count);
}

std::string Conv2D::weightSignature() const {
    const ConvParam& c = m_conv_param;
    const LayerParam& l = m_layer_param;
    // input_h_/input_w_ are left out: they do not enter the weights.
    char text[320];
    std::snprintf(text, sizeof text, "%s k%dx%d s%dx%d p%d,%d,%d,%d d%dx%d c%d>%d b%d r%d g%d t%d,%d,%d,%d,%d f%d,%d,%d",
                  layoutName(), c.kernel_h_, c.kernel_w_, c.stride_h_, c.stride_w_, c.pad_right_, c.pad_left_,
                  c.pad_bottom_, c.pad_top_, c.dilation_h_, c.dilation_w_, c.channel_in_, c.channel_out_, c.use_bias_,
                  c.relu_, c.group_, l.weight_type_, l.weight_store_type_, l.bias_type_, l.bottom_type_, l.top_type_,
                  l.bottom_fl_, l.bias_fl_, l.weight_fl_);
    return text;
}

const float* Conv2D::alignedFloats(const void* src, size_t count, std::vector<float>& keep) {
    if (!src || reinterpret_cast<uintptr_t>(src) % alignof(float) == 0) return static_cast<const float*>(src);
    keep.resize(count);
    if (count) std::memcpy(keep.data(), src, count * sizeof(float));
    return keep.data();
}

bool Conv2D::sharedWeight(std::shared_ptr<MemStore>& store) {
    Blob* m = store->blobs_[m_layer_param.bottom_name_ + "_output"];
    m_bottom = m;
    if (!m) {
        std::printf("%s can not find layer name = %s !!!\n", m_layer_param.layer_name_.c_str(),
                    m_layer_param.bottom_name_.c_str());
        return false;
    }
    m_layer_param.bottom_type_ = m->data_type_;
    m_layer_param.bottom_fl_ = m->fl_;
    Blob* weight = store->blobs_[getWeightName()];
    Blob* bias = store->blobs_[getBiasName()];
    if (!weight) return false;
    // Blobs this strategy registered itself (a second load) stay its own.
    const bool own = !m_weight_shared && weight == m_weight;
    m_weight = weight;
    m_bias = bias;
    m_weight_shared = !own;
    return true;
}

int Conv2D::loadWeight(const signed char* data, int& consumed, std::shared_ptr<MemStore>& store) {
    const char* name = m_layer_param.layer_name_.c_str();
    // The choice assumed an input of the output's element type.
    const int32_t expected_type = m_layer_param.bottom_type_;
    const bool shared = sharedWeight(store);
    // Without its input a strategy can neither pick a kernel nor shape its output.
    if (!m_bottom) return 3;
    if (m_bottom->data_type_ != expected_type) {
        std::printf("%s input element type %d differs from the layer's %d\n", name, m_bottom->data_type_,
                    expected_type);
        return 2;
    }
    if (shared) {
        if (!m_bias || m_weight->name_ != weightSignature()) {
            std::printf("%s cannot reuse the weights %s: they belong to a layer of other parameters\n", name,
                        getWeightName().c_str());
            return 2;
        }
        if (const int r = bindSharedWeight()) return r;
        m_shift = m_layer_param.top_fl_ - m_layer_param.weight_fl_ - m_layer_param.bottom_fl_;
        return 0;
    }
    // Float strategies read the stored weights and bias as floats.
    if (m_layer_param.top_type_ == 4 &&
        (m_layer_param.weight_type_ != 4 || (m_conv_param.use_bias_ && m_layer_param.bias_type_ != 4))) {
        std::printf("%s float layer needs weight and bias type 4, not %d and %d\n", name, m_layer_param.weight_type_,
                    m_layer_param.bias_type_);
        return 2;
    }
    const int count = weightCount();
    if (count < 0) {
        std::printf("%s weight count does not fit 31 bits\n", name);
        return 1;
    }
    delete m_weight;
    delete m_bias;
    m_weight = new Blob();
    m_bias = new Blob();
    store->blobs_[getWeightName()] = m_weight;
    store->blobs_[getBiasName()] = m_bias;
    int r = buildWeight(data, store);
    if (r == 0) r = buildBias(data, store);
    if (r != 0) {
        // Nothing half-built stays registered for a later layer to reuse.
        store->blobs_.erase(getWeightName());
        store->blobs_.erase(getBiasName());
        return r;
    }
    m_weight->name_ = weightSignature();
    m_owner_store = store;
    consumed = store->getWeightOffset(data, count, m_layer_param.weight_store_type_);
    if (m_conv_param.use_bias_)
        consumed += store->getBiasOffset(data + consumed, m_conv_param.channel_out_, m_layer_param.bias_type_);
    m_shift = m_layer_param.top_fl_ - m_layer_param.weight_fl_ - m_layer_param.bottom_fl_;
    return 0;
}

int Conv2D::buildBias(const signed char* data, std::shared_ptr<MemStore>& store) {
    const int n = m_conv_param.channel_out_;
    if (!m_bias || m_bias->Alloc(n, 1, 1, 1, 4, m_layer_param.bias_fl_, 4, kBlobUsagePlanned) != 0 || !m_bias->data_)
        return 1;
    if (!m_conv_param.use_bias_) {
        std::memset(m_bias->data_, 0, static_cast<size_t>(m_bias->byte_count_));
        return 0;
    }
    const int type = m_layer_param.bias_type_;
    const int at = store->getWeightOffset(data, weightCount(), m_layer_param.weight_store_type_);
    // Decoded apart from m_bias: some encodings decode into the blob they are
    // given, which the conversion below would then overwrite while reading.
    Blob decoded;
    const void* src = store->getBias(decoded, data + at, n, type);
    if (!src) return 1;
    const int32_t wt = m_layer_param.weight_type_;
    if (wt != 1 && wt != 2) {
        // Float layers (bias type 4, checked when loading) keep their values.
        std::memcpy(m_bias->data_, src, static_cast<size_t>(n) * 4);
        return 0;
    }
    // Fixed point: align to the accumulator's fraction length bottom + weight.
    const int32_t d = m_layer_param.bottom_fl_ + m_layer_param.weight_fl_ - m_layer_param.bias_fl_;
    int32_t* out = m_bias->data<int32_t>();
    for (int i = 0; i < n; ++i) {
        int64_t b;
        if (type == 1) {
            b = static_cast<const int8_t*>(src)[i];
        } else if (type == 2) {
            int16_t v;
            std::memcpy(&v, static_cast<const char*>(src) + 2 * i, 2);
            b = v;
        } else {
            int32_t v;
            std::memcpy(&v, static_cast<const char*>(src) + 4 * i, 4);
            b = v;
        }
        // Large shifts saturate rather than overflow the 32-bit accumulator.
        out[i] = SaturateTo<int32_t>(RoundingShift(b, d), std::numeric_limits<int32_t>::min(),
                                     std::numeric_limits<int32_t>::max());
    }
    return 0;
}

int Conv2D::buildWeight(const signed char*, std::shared_ptr<MemStore>&) {
    std::printf("NOT_IMPLEMENTED\n");
    return 2;
}

void Conv2D::forward() { std::printf("NOT_IMPLEMENTED\n"); }

int Conv2D::reshape(std::shared_ptr<MemStore>& store) {
    const ConvParam& c = m_conv_param;
    const char* name = m_layer_param.layer_name_.c_str();
    if (!m_bottom) {
        std::printf("%s has no input %s to shape its output from\n", name, m_layer_param.bottom_name_.c_str());
        return 3;
    }
    // The weights were laid out for channel_in_ input channels.
    if (m_bottom->Channel() != c.channel_in_) {
        std::printf("%s input has %d channels, the weights %d\n", name, m_bottom->Channel(), c.channel_in_);
        return 2;
    }
    const int64_t h = (int64_t{m_bottom->Height()} + c.pad_top_ + c.pad_bottom_ -
                       int64_t{c.kernel_h_ - 1} * c.dilation_h_ - 1) / c.stride_h_ + 1;
    const int64_t w = (int64_t{m_bottom->Width()} + c.pad_left_ + c.pad_right_ -
                       int64_t{c.kernel_w_ - 1} * c.dilation_w_ - 1) / c.stride_w_ + 1;
    const auto clamp = [](int64_t v) {
        return static_cast<int32_t>(v < -1 ? -1 : (v > std::numeric_limits<int32_t>::max() ? -1 : v));
    };
    m_top.SetBlobShape(m_bottom->Num(), clamp(h), clamp(w), c.channel_out_, m_layer_param.top_type_,
                       m_layer_param.top_fl_, m_bottom->dims_, kBlobUsagePlanned);
    store->blobs_[m_layer_param.top_name_ + "_output"] = &m_top;
    return 0;
}

}  // namespace brevalto
