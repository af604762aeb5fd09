#include "inference/cpu/conv/Conv2DGemmPackFloatArm.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "inference/core/MemStore.h"
#include "inference/core/ParallelFor.h"
#include "inference/cpu/conv/Conv2DGemmFloatArm.h"
#include "inference/cpu/conv/GemmFloatKernels.h"

namespace brevalto {

namespace {

constexpr int kDepthBlock = 128;
constexpr int kPanel = 64;
constexpr int kTileRows = 6;

void NotImplemented(const float*, float*, float*, float*, const float*, const float*, int, int, int, int, const Net*) {
    std::printf(" NOT_IMPLEMENTED\n");
}

// Rows of the whole product for the tiles [start, end) of six rows (the
// last tile takes the rows past the last full one): its input rows packed,
// every (panel, depth block) step over them, bias and activation.  Rows are
// independent, so the product is split once, over rows, for all its panels.
class PackedRows : public ThreadLoopBody {
public:
    PackedRows(const float* in, float* pack_in, float* out, float* pack_out, const float* weights, const float* bias,
               int relu, int M, int K, int N)
        : in_(in), pack_in_(pack_in), out_(out), pack_out_(pack_out), weights_(weights), bias_(bias), relu_(relu),
          M_(M), K_(K), N_(N) {}

    void operator()(const Range& tiles) const override {
        const int r0 = tiles.start * kTileRows, r1 = std::min(M_, tiles.end * kTileRows);
        if (r0 >= r1) return;
        const int blocks = K_ / kDepthBlock;
        for (int j = 0; j < blocks; ++j)
            for (int i = r0; i < r1; ++i)
                std::memcpy(pack_in_ + (int64_t{j} * M_ + i) * kDepthBlock,
                            in_ + int64_t{i} * K_ + int64_t{j} * kDepthBlock, kDepthBlock * sizeof(float));
        for (int p = 0; p < N_ / kPanel; ++p) {
            float* out_panel = pack_out_ + int64_t{p} * M_ * kPanel;
            std::memset(out_panel + int64_t{r0} * kPanel, 0, static_cast<size_t>(r1 - r0) * kPanel * sizeof(float));
            // Blocks in increasing order: each pass adds its depths to the sums.
            for (int b = 0; b < blocks; ++b)
                forward_float_n_pack_k_pack_group_aac(
                    pack_in_ + int64_t{b} * M_ * kDepthBlock, out_panel,
                    weights_ + int64_t{p} * kPanel * K_ + int64_t{b} * kPanel * kDepthBlock, r0, r1);
            for (int m = r0; m < r1; ++m) {
                const float* src = out_panel + int64_t{m} * kPanel;
                float* row = out_ + int64_t{m} * N_ + p * kPanel;
                const float* bias = bias_ + p * kPanel;
                for (int n = 0; n < kPanel; ++n) {
                    const float v = src[n] + bias[n];
                    row[n] = relu_ && !(v > 0.0f) ? 0.0f : v;
                }
            }
        }
    }

private:
    const float* in_;
    float* pack_in_;
    float* out_;
    float* pack_out_;
    const float* weights_;
    const float* bias_;
    int relu_, M_, K_, N_;
};

}  // namespace

void packed_data(const float* src, float* dst, int rows, int row_length, int block, int row_groups) {
    if (rows < 1 || block < 1 || row_length < block) return;
    const int blocks = row_length / block;
    const int group = row_groups < 1 ? 1 : row_groups;
    for (int first = 0; first < rows; first += group)
        for (int j = 0; j < blocks; ++j)
            for (int i = first; i < first + group && i < rows; ++i)
                std::memcpy(dst + (int64_t{j} * rows + i) * block, src + int64_t{i} * row_length + int64_t{j} * block,
                            static_cast<size_t>(block) * sizeof(float));
}

void forward_float_n16x_k4x_group(const float* in, float* pack_in, float* out, float* pack_out, const float* weights,
                                  const float* bias, int relu, int M, int K, int N, const Net* net) {
    if (M < 1) return;
    const int tiles = (M + kTileRows - 1) / kTileRows;
    ParallelForWork(net, PackedRows(in, pack_in, out, pack_out, weights, bias, relu, M, K, N), Range(0, tiles),
                    static_cast<double>(M) * K * N);
}

Conv2DGemmPackFloatArm::Conv2DGemmPackFloatArm(const ConvParam& conv_param, const LayerParam& layer_param)
    : Conv2D(conv_param, layer_param), m_runtime(&NotImplemented) {}

bool Conv2DGemmPackFloatArm::Optimization(const ConvParam& c, const LayerParam& l) {
    return Conv2DGemmFloatArm::Optimization(c, l) && c.channel_in_ >= 256 && c.channel_in_ % kDepthBlock == 0 &&
           c.channel_out_ >= 256 && c.channel_out_ % kPanel == 0;
}

int Conv2DGemmPackFloatArm::alignChannel() const {
    return m_conv_param.kernel_h_ * m_conv_param.kernel_w_ * m_conv_param.channel_in_;
}

int Conv2DGemmPackFloatArm::buildWeight(const signed char* data, std::shared_ptr<MemStore>& store) {
    const int K = alignChannel(), N = m_conv_param.channel_out_;
    Blob scratch;
    std::vector<float> aligned;
    const float* src = alignedFloats(store->getWeight(scratch, data, weightCount(), m_layer_param.weight_store_type_),
                                     static_cast<size_t>(weightCount()), aligned);
    if (!src || !m_weight ||
        m_weight->Alloc(N, 1, 1, K, m_layer_param.weight_type_, m_layer_param.weight_fl_, 4, kBlobUsagePlanned) != 0 ||
        !m_weight->data_)
        return 1;
    std::vector<float> panel;
    try {
        panel.resize(static_cast<size_t>(kPanel) * K);
    } catch (const std::bad_alloc&) {
        return 1;
    }
    float* dst = m_weight->data<float>();
    for (int p = 0; p < N / kPanel; ++p) {
        // The panel's 64 rows in depth-block order: [block][row][128 depths].
        packed_data(src + int64_t{p} * kPanel * K, panel.data(), kPanel, K, kDepthBlock, 1);
        float* out = dst + int64_t{p} * kPanel * K;
        for (int b = 0; b < K / kDepthBlock; ++b)
            for (int g = 0; g < 4; ++g)
                for (int o = 0; o < kDepthBlock; ++o)
                    for (int t = 0; t < 16; ++t)
                        out[b * 8192 + g * 2048 + o * 16 + t] =
                            panel[(int64_t{b} * kPanel + 16 * g + t) * kDepthBlock + o];
    }
    m_runtime = &forward_float_n16x_k4x_group;
    m_bound = true;
    return 0;
}

int Conv2DGemmPackFloatArm::bindSharedWeight() {
    m_runtime = &forward_float_n16x_k4x_group;
    m_bound = true;
    return 0;
}

int Conv2DGemmPackFloatArm::reshape(std::shared_ptr<MemStore>& store) {
    if (const int r = Conv2D::reshape(store)) return r;
    const Blob& b = *m_bottom;
    if (pack_in_.Alloc(b.Num(), b.Height(), b.Width(), b.Channel(), b.data_type_, b.fl_, b.dims_,
                       kBlobUsagePlanned) != 0 ||
        pack_out_.Alloc(m_top.Num(), m_top.Height(), m_top.Width(), m_top.Channel(), m_top.data_type_, m_top.fl_,
                        m_top.dims_, kBlobUsagePlanned) != 0) {
        std::printf("%s has no memory for its packed input and output\n", m_layer_param.layer_name_.c_str());
        return 1;
    }
    return 0;
}

void Conv2DGemmPackFloatArm::forward() {
    if (!m_bound || !pack_in_.data_ || !pack_out_.data_) {
        NotImplemented(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0, 0, 0, nullptr);
        return;
    }
    m_runtime(m_bottom->data<float>(), pack_in_.data<float>(), m_top.data<float>(), pack_out_.data<float>(),
              m_weight->data<float>(), m_bias->data<float>(), m_conv_param.relu_,
              m_top.Num() * m_top.Height() * m_top.Width(), m_bottom->Channel(), m_weight->num_, m_net);
}

}  // namespace brevalto
