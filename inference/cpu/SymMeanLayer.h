#pragma once
// "SymMean <name> <bottom> <top> [top_type] [fl_out]": reduces each image's
// score map (rows: the H x W pixels, columns: the C = H x W channels) to
// min(mean of the row maxima, mean of the column maxima).  Float only; the
// maxima start at 2^-126.  The output (N x 1 x 1 x 1) is registered under
// the layer name.  The two maxima arrays are sized by Reshape.
#include <cstdint>
#include <memory>
#include <string>

#include "inference/core/Blob.h"
#include "inference/cpu/TensorLayer.h"

namespace brevalto {

class MemStore;

class SymMeanLayer : public TensorLayer {
public:
    SymMeanLayer();
    ~SymMeanLayer() override;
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
    int32_t fl_layer_out_ = 0;
    float* pixel_max_ = nullptr;
    float* channel_max_ = nullptr;

private:
    int64_t pixel_capacity_ = 0;
    int64_t channel_capacity_ = 0;
};

}  // namespace brevalto
