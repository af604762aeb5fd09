#pragma once
// Joining layers.
//   Concat  <name> K <bottom>*K <top> <top_type> <top_fl>
//   Concat2 <name> <axis> K <bottom>*K <top> <top_type> <top_fl>
//
//  - Concat joins along the channels in int8, int16 or float.  Fixed-point
//    bottoms are moved to the top's fraction length (right shifts round
//    halves up, left shifts and equal lengths saturate to -128..127 or
//    -2047..2047); with exactly two bottoms, a bottom already in the top's
//    fraction length is copied without saturation (networks rely on it).
//  - Concat2 joins float bottoms along axis 0 n, 1 c, 2 h or 3 w.
// Bottoms must agree in every dimension they are not joined along and have
// the top's element type; anything else is refused by Reshape.  Every image
// of the batch is joined.  All bottoms of usage 1 make a shape-inference
// layer.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "inference/core/Blob.h"
#include "inference/cpu/TensorLayer.h"

namespace brevalto {

class MemStore;

class ConcatLayer : public TensorLayer {
public:
    ConcatLayer();
    int ParseConfig(const std::string& line) override;
    int SetParam(std::shared_ptr<MemStore>& store);
    int Reshape(std::shared_ptr<MemStore>& store) override;
    int Forward() override;
    int LayerOutputByteNum() override;
    void SetOutputMem(void* mem) override;
    void VerifyParameter() override;

    int Forward_float();
    int Forward_int16();
    int Forward_int8();
    // The two-bottom cases without conversion of one side; 1 when the case
    // is not one of them (the general pass then runs).
    int forward_int8_optimize();
    int forward_int16_optimize();

    std::vector<std::string> bottom_blob_names_;
    std::string top_blob_name_;
    std::vector<Blob*> bottom_blobs_;
    std::unique_ptr<Blob> top_blob_;
    int32_t top_type_ = 4;
    int32_t top_fl_ = 0;

protected:
    // Reads the names and numbers after the axis (Concat2) or the name.
    void ParseTail(class StringParser& p);
    int FindBottoms(std::shared_ptr<MemStore>& store, const char* what);
};

class Concat2Layer : public ConcatLayer {
public:
    int ParseConfig(const std::string& line) override;
    int SetParam(std::shared_ptr<MemStore>& store);
    int Reshape(std::shared_ptr<MemStore>& store) override;
    int Forward() override;
    void VerifyParameter() override;

    void forward_float_1();
    void forward_float_3();

    int32_t axis_ = 0;
};

}  // namespace brevalto
