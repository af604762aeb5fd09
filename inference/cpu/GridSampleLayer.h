#pragma once
// Bilinear sampling of a float feature map at normalised grid positions.
//   GridSample <name> <bilinear> <padding> <align_corners> <map> <grid> <top>
//
// The grid is float of shape (n, Wo, 2, Ho) with the map's n: for output
// column ox the x coordinates of the Ho output rows, then their y
// coordinates.  -1 and 1 address the outer edges of the first and last
// pixels (align corners off).  Padding "zeros" reads 0 outside the map,
// "border" clamps to the edge pixels, any other word mirrors at both edges
// (-k reads k, W - 1 + k reads W - 1 - k) and then clamps.  Only bilinear
// sampling with align corners off on a float map is computed; Forward
// returns 2 for anything else.  A grid of another shape is refused.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "inference/core/Blob.h"
#include "inference/cpu/TensorLayer.h"

namespace brevalto {

class MemStore;

class GrdiSampleLayer : public TensorLayer {
public:
    GrdiSampleLayer();
    int ParseConfig(const std::string& line) override;
    int SetParam(std::shared_ptr<MemStore>& store);
    int Reshape(std::shared_ptr<MemStore>& store) override;
    int Forward() override;
    int LayerOutputByteNum() override;
    void SetOutputMem(void* mem) override;

    void gridsample_bilinear();

    std::string interpolation_ = "bilinear";
    std::string padding_ = "zeros";
    bool align_corners_ = false;
    std::string bottom_blob_name_;
    std::string grid_blob_name_;
    std::string top_blob_name_;
    Blob* bottom_blob_ = nullptr;
    Blob* grid_blob_ = nullptr;
    std::unique_ptr<Blob> top_blob_;

private:
    std::vector<float> zeros_;  // what a corner outside the map reads under "zeros"
};

}  // namespace brevalto
