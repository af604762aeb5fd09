#pragma once
// "Normalization <name> <bottom> <top> <top type> <top fl>": divides the
// channel vector of every pixel of the first image by its Euclidean length.
// The sum of squares takes blocks of eight channels in two four-lane
// accumulators (then the lanes pairwise) and the rest one by one, each
// square by a fused multiply-add; the pixel is then multiplied by
// 1 / sqrt(sum).  An all-zero pixel gives zeros.  Float in and out only;
// a missing output type and fraction length mean 4 and 0.
#include <cstdint>
#include <memory>
#include <string>

#include "inference/core/Blob.h"
#include "inference/core/Layer.h"

namespace brevalto {

class MemStore;

class NormalizationLayer : public Layer {
public:
    NormalizationLayer();
    ~NormalizationLayer() override;

    int ParseConfig(const std::string& line) override;
    int SetParam(std::shared_ptr<MemStore>& store);
    int Reshape(std::shared_ptr<MemStore>& store) override;
    int Forward() override;
    int LayerOutputByteNum() override;
    void SetOutputMem(void* mem) override;
    void VerifyParameter() override;

    std::string bottom_blob_name_;
    std::string top_blob_name_;
    Blob* bottom_blob_ = nullptr;
    std::unique_ptr<Blob> top_blob_;
    int32_t top_type_ = 4;
    int32_t top_fl_ = 0;
};

// The sum of squares of c values in the layer's order.
float NormalizationSumOfSquares(const float* x, int32_t c);

}  // namespace brevalto
