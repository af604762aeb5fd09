#pragma once
// "Softmax <name> <bottom> <top>": softmax over the channels (the innermost
// axis) of every pixel, for int8, int16 and float input; float output.
//
// Two, three and four channels have block paths built on the fast
// exponential and the reciprocal estimate (raw for 2 and 4 channels, refined
// twice for 3); what does not fill a block, and every other channel count
// past its blocks of 16 values, takes the standard exponential.  The scratch
// (the float copy of fixed-point input, one value per pixel) is sized by
// Reshape; a failed allocation refuses the shape.
#include <cstdint>
#include <memory>
#include <string>

#include "inference/core/Blob.h"
#include "inference/cpu/TensorLayer.h"

namespace brevalto {

class MemStore;

class SoftmaxLayer : public TensorLayer {
public:
    SoftmaxLayer();
    int ParseConfig(const std::string& line) override;
    int SetParam(std::shared_ptr<MemStore>& store);
    int Reshape(std::shared_ptr<MemStore>& store) override;
    int Forward() override;
    int LayerOutputByteNum() override;
    void SetOutputMem(void* mem) override;
    // The three-channel path; false for other channel counts.
    bool forward_optimize();

    Blob* bottom_blob_ = nullptr;
    std::unique_ptr<Blob> top_blob_;
    std::unique_ptr<Blob> reduce_blob_;
    // The input itself when it is float, else owned float scratch.
    Blob* float_input_blob_ = nullptr;
    int32_t bottom_type_ = 4;
    std::string top_blob_name_;
    std::string bottom_blob_name_;

private:
    void ForwardTwo();
    void ForwardFour();
    void ForwardGeneral();
    // Steps of the general path over pixels [first, last) of the float input.
    void ExactPixels(int64_t first, int64_t last, int64_t blocked_values);
    // Converts fixed-point values [from, to) into the float scratch.
    void Convert(int64_t from, int64_t to);
    // Makes every pixel with a NaN input NaN in all its channels.
    void PoisonNaNPixels();

    std::unique_ptr<Blob> owned_float_input_;
};

}  // namespace brevalto
