#pragma once
// What the int16 and int8 GEMM strategies share: the unbound kernel, the
// refusals and the plain-row weight read.
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "inference/core/MemStore.h"
#include "inference/cpu/conv/Conv2D.h"

namespace brevalto::fixed_gemm {

template <class T>
inline void NotImplemented(const T*, T*, const T*, const int*, int, int, int, int, int, int, int, int) {
    std::printf(" NOT_IMPLEMENTED\n");
}

// Layers these kernels cannot compute: 0, or 2 after a line naming the layer.
inline int Refusal(const ConvParam& c, const LayerParam& l, int element_type) {
    if (l.weight_type_ != element_type) {
        std::printf("%s fixed-point GEMM needs weights of type %d, not %d\n", l.layer_name_.c_str(), element_type,
                    l.weight_type_);
        return 2;
    }
    if (c.group_ != 1) {
        std::printf("%s grouped 1x1 fixed-point convolution (group %d) is not supported\n", l.layer_name_.c_str(),
                    c.group_);
        return 2;
    }
    return 0;
}

// Reads the layer's weights into plain rows of K elements (zero beyond the
// model's depth); null when they cannot be read.
template <class T>
bool ReadPlainRows(Conv2D& s, const signed char* data, std::shared_ptr<MemStore>& store, int K, std::vector<T>& rows) {
    const ConvParam& c = s.m_conv_param;
    const int depth = c.kernel_h_ * c.kernel_w_ * c.channel_in_;
    const int N = c.channel_out_;
    Blob scratch;
    const void* src = store->getWeight(scratch, data, s.weightCount(), s.m_layer_param.weight_store_type_);
    if (!src || depth > K) return false;
    rows.assign(static_cast<size_t>(N) * K, T(0));
    for (int n = 0; n < N; ++n)
        std::memcpy(rows.data() + int64_t{n} * K, static_cast<const char*>(src) + int64_t{n} * depth * sizeof(T),
                    static_cast<size_t>(depth) * sizeof(T));
    return true;
}

}  // namespace brevalto::fixed_gemm
