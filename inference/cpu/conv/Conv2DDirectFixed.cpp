#include "inference/cpu/conv/Conv2DDirectFixed.h"

#include <cstdio>
#include <cstring>

#include "inference/core/MemStore.h"
#include "inference/cpu/conv/ConvChoice.h"

namespace brevalto {

namespace {

void NotImplemented(const signed char*, const signed char*, const int*, signed char*, int, int, int, int, int, int,
                    int, int, int) {
    std::printf(" NOT_IMPLEMENTED\n");
}

}  // namespace

Conv2DDirectInt8Arm::Conv2DDirectInt8Arm(const ConvParam& conv_param, const LayerParam& layer_param)
    : Conv2D(conv_param, layer_param), m_runtime(&NotImplemented) {}

bool Conv2DDirectInt8Arm::Optimization(const ConvParam& c, const LayerParam& l) {
    if (!TypesAre(l, 1) || c.dilation_h_ != 1 || c.dilation_w_ != 1 || !AllPads(c, 1) || c.kernel_h_ != 3 ||
        c.kernel_w_ != 3)
        return false;
    return (c.channel_in_ == 3 && c.channel_out_ % 8 == 0 && c.stride_h_ == 2 && c.stride_w_ == 2) ||
           (c.channel_in_ == 8 && c.channel_out_ == 8 && c.stride_h_ == 1 && c.stride_w_ == 1);
}

int Conv2DDirectInt8Arm::Bind() {
    const ConvParam& c = m_conv_param;
    const char* name = m_layer_param.layer_name_.c_str();
    if (m_layer_param.weight_type_ != 1) {
        std::printf("%s direct int8 convolution needs weights of type 1, not %d\n", name, m_layer_param.weight_type_);
        return 2;
    }
    if (c.group_ != 1) {
        std::printf("%s grouped fixed-point convolution (group %d) that is not depthwise is not supported\n", name,
                    c.group_);
        return 2;
    }
    m_runtime = &NotImplemented;
    m_name = "";
    if (!Optimization(c, m_layer_param)) {
        std::printf("%s direct int8 convolution does not cover this geometry\n", name);
        return 2;
    }
    if (c.channel_in_ == 8 && c.channel_out_ == 8 && c.stride_h_ == 1) {
        m_runtime = &direct_int8_c8_n8_s1;
        m_name = "direct_int8_c8_n8_s1";
    } else if (c.channel_in_ == 3 && c.channel_out_ == 8 && c.stride_h_ == 2) {
        m_runtime = &direct_int8_c3_s2_n8;
        m_name = "direct_int8_c3_s2_n8";
    } else if (c.channel_in_ == 3 && c.channel_out_ % 8 == 0 && c.stride_h_ == 2) {
        m_runtime = &direct_int8_c3_s2;
        m_name = "direct_int8_c3_s2";
    }
    return 0;
}

int Conv2DDirectInt8Arm::buildWeight(const signed char* data, std::shared_ptr<MemStore>& store) {
    const ConvParam& c = m_conv_param;
    if (!Optimization(c, m_layer_param) || c.group_ != 1 || m_layer_param.weight_type_ != 1) return Bind();  // refuses
    const int K = 9 * c.channel_in_, K8 = (K + 7) / 8 * 8, N = c.channel_out_;
    Blob scratch;
    const auto* src = static_cast<const signed char*>(
        store->getWeight(scratch, data, weightCount(), m_layer_param.weight_store_type_));
    if (!src || !m_weight ||
        m_weight->Alloc(N, 1, 1, K8, m_layer_param.weight_type_, m_layer_param.weight_fl_, 4, kBlobUsagePlanned) != 0 ||
        !m_weight->data_)
        return 1;
    signed char* dst = m_weight->data<signed char>();
    std::memset(dst, 0, static_cast<size_t>(N) * K8);
    for (int o = 0; o < N; ++o) std::memcpy(dst + o * K8, src + o * K, K);
    if (c.channel_in_ == 8) direct_int8_chunk_layout(src, dst);
    return Bind();
}

int Conv2DDirectInt8Arm::bindSharedWeight() { return Bind(); }

void Conv2DDirectInt8Arm::forward() {
    if (m_name[0] == '\0') {
        m_runtime(nullptr, nullptr, nullptr, nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 0);
        return;
    }
    const Blob& b = *m_bottom;
    const int64_t in_image = int64_t{b.Height()} * b.Width() * b.Channel();
    const int64_t out_image = int64_t{m_top.Height()} * m_top.Width() * m_top.Channel();
    for (int n = 0; n < m_top.Num(); ++n)
        m_runtime(b.data<signed char>() + n * in_image, m_weight->data<signed char>(), m_bias->data<int>(),
                  m_top.data<signed char>() + n * out_image, m_top.Channel(), m_conv_param.use_bias_,
                  m_conv_param.relu_, m_shift, b.Height(), b.Width(), b.Channel(), m_top.Height(), m_top.Width());
}

}  // namespace brevalto
