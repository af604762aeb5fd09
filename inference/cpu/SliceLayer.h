#pragma once
// Cuts one bottom along an axis into two or more tops.
//   Slice <name> <bottom> axis K p1..pK N <top> fl ... (N pairs)
//
// axis 1 channels, 2 rows, 3 columns.  Without points the extent D is split
// equally (g = D / N each; on the channel axis the D - N*g channels left
// over belong to no top, on the other axes the last top takes them), and
// the split follows D on every Reshape.  With points, top i starts at point
// i (the first at 0).  Each top moves the values to its own fraction length
// (left shifts saturate to -128..127 or -2047..2047, right shifts round
// halves up, floats scale by 2^t).  Every image is cut; the tops share one
// output block, each starting on a 32-byte boundary.
// Refused: fewer than two tops, point or fraction counts other than the top
// count, an axis other than 1..3, points that decrease or pass D.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "inference/core/Blob.h"
#include "inference/cpu/TensorLayer.h"

namespace brevalto {

class MemStore;

class SliceLayer : public TensorLayer {
public:
    int ParseConfig(const std::string& line) override;
    int SetParam(std::shared_ptr<MemStore>& store);
    int Reshape(std::shared_ptr<MemStore>& store) override;
    int Forward() override;
    int LayerOutputByteNum() override;
    void SetOutputMem(void* mem) override;
    void VerifyParameter() override;

    template <class T>
    void slice_axis_1();
    template <class T>
    void slice_axis_2();
    template <class T>
    void slice_axis_3();
    void slice_axis_1_optimize_int8();
    void slice_axis_1_optimize_int16();

    std::string bottom_blob_name_;
    int32_t slice_axis_ = 1;
    std::vector<int32_t> slice_point_;
    std::vector<std::string> top_blob_names_;
    std::vector<std::unique_ptr<Blob>> top_blobs_;
    std::vector<int32_t> top_blob_fl_;
    Blob* bottom_blob_ = nullptr;
    std::vector<int32_t> starts_, extents_;

private:
    // Copies run elements of each of `outer` steps into top i.
    template <class T>
    void Cut(size_t i, int64_t outer, int64_t bottom_step, int64_t offset, int64_t run);
};

}  // namespace brevalto
