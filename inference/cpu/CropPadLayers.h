#pragma once
// Layers that change the extent of a tensor.
//   Crop  <name> hoff woff coff hsize wsize csize <bottom> <top> [top_fl]
//   Pad2d <name> top bottom left right <bottom> <top>
//
//  - Crop cuts the box of every image; fixed-point values move to a given
//    top fraction length (rounded halves up, saturated to -128..127 or
//    -2047..2047).  A box outside the bottom is refused by Reshape.  A
//    bottom of usage 1 makes it a shape-inference layer.
//  - Pad2d surrounds every image with zeros; a negative pad is refused.
#include <cstdint>
#include <memory>
#include <string>

#include "inference/core/Blob.h"
#include "inference/cpu/TensorLayer.h"

namespace brevalto {

class MemStore;

class CropLayer : public TensorLayer {
public:
    CropLayer();
    int ParseConfig(const std::string& line) override;
    int SetParam(std::shared_ptr<MemStore>& store);
    int Reshape(std::shared_ptr<MemStore>& store) override;
    int Forward() override;
    int LayerOutputByteNum() override;
    void SetOutputMem(void* mem) override;
    void VerifyParameter() override;

    template <class T>
    void crop();

    std::string bottom_blob_name_;
    std::string top_blob_name_;
    Blob* bottom_blob_ = nullptr;
    std::unique_ptr<Blob> top_blob_;
    int32_t hoffset_ = 0, woffset_ = 0, coffset_ = 0;
    int32_t hcropsize_ = 0, wcropsize_ = 0, ccropsize_ = 0;
    int32_t top_fl_ = 0;
    int32_t bottom_fl_ = 0;
    bool top_fl_given_ = false;
};

class Pad2dLayer : public TensorLayer {
public:
    Pad2dLayer();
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
    int32_t pad_top_ = 0, pad_bottom_ = 0, pad_left_ = 0, pad_right_ = 0;
};

// Looks up the single bottom; "Can not find layer name = %s !!!" and 3 when
// it is missing.
int FindSingleBottom(std::shared_ptr<MemStore>& store, const std::string& name, Blob*& bottom);

}  // namespace brevalto
