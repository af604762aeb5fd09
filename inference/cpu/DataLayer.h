#pragma once
// Input layers: each declares the shape, element type and fraction length of
// one network input and owns its blob.  The caller writes the input bytes
// into the blob; the only work of Forward is to move 16-bit values from the
// caller's fraction length to the network's, in place.
//
// Line forms (numbers by the integer token rule):
//   <name> n h w c type fl input_fl
//   DataV2 <name> n h w c type fl input_fl [one-digit descriptor]
// The seven numbers are required and the type must be 1, 2 or 4; anything
// else fails the build.  n 0 reads as 1.
#include <cstdint>
#include <memory>
#include <string>

#include "inference/core/Blob.h"
#include "inference/cpu/TensorLayer.h"

namespace brevalto {

class MemStore;
class StringParser;

class DataLayer : public TensorLayer {
public:
    DataLayer();
    int ParseConfig(const std::string& line) override;
    int Reshape() override;
    int Reshape(std::shared_ptr<MemStore>& store) override;
    int Forward() override;
    int LayerOutputByteNum() override;
    void SetOutputMem(void* mem) override;

    std::string top_blob_name_;  // the layer name: the input is known by it
    std::unique_ptr<Blob> top_blob_;
    int32_t n_ = 0, h_ = 0, w_ = 0, c_ = 0;
    int32_t type_ = 4;
    int32_t fl_ = 0;
    int32_t input_fl_ = 0;
    int32_t dims_ = 4;

protected:
    // Reads the seven numbers; 2 (with a message) when the line is short or
    // the type unknown.
    int ParseNumbers(StringParser& p, const std::string& line);
};

class DataV2Layer : public DataLayer {
public:
    int ParseConfig(const std::string& line) override;
};

// Registers both input forms with the graph builder.
void RegisterInputLayers();

}  // namespace brevalto
