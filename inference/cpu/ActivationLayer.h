#pragma once
// The frame of the single-input activation layers: one input blob, one
// output of the same extents, element by element.
//
// Design rules:
//  - Line: "<Type> <name> <bottom> <top>" and then the numbers of the class
//    (ParseNumbers), each by the integer token rule.
//  - SetParam finds the input (name + "_output"); a class that allows it
//    becomes a shape-inference layer when its input has usage 1: it then
//    owns its output block, computes inside Reshape and is never in place.
//  - In place (classes that ask for it and whose output element is no wider
//    than the input's) the output's data are the input's: no planned memory,
//    and Forward points the output at the input before computing.
//  - Reshape refuses (see TensorLayer) inputs of an unknown element type and
//    shapes whose output bytes exceed 31 bits.
#include <cstdint>
#include <memory>
#include <string>

#include "inference/core/Blob.h"
#include "inference/cpu/TensorLayer.h"

namespace brevalto {

class MemStore;
class StringParser;

class ActivationLayer : public TensorLayer {
public:
    ActivationLayer();
    int ParseConfig(const std::string& line) override;
    int SetParam(std::shared_ptr<MemStore>& store);
    int Reshape(std::shared_ptr<MemStore>& store) override;
    int Forward() override;
    int LayerOutputByteNum() override;
    void SetOutputMem(void* mem) override;
    bool inPlace() override;

    std::string bottom_blob_name_;
    std::string top_blob_name_;
    Blob* bottom_blob_ = nullptr;
    std::unique_ptr<Blob> top_blob_;

protected:
    virtual void ParseNumbers(StringParser&) {}
    // 0, or 2 after printing why the line's values cannot work.
    virtual int CheckLine() { return 0; }
    virtual int32_t OutputType() const { return 4; }
    virtual int32_t OutputFl() const { return 0; }
    // Output usage: the input's (ReLU and fused layers) or always 0.
    virtual bool FollowsInputUsage() const { return false; }
    virtual bool WantsInPlace() const { return false; }
    // The ReLU names itself in the missing-input message.
    virtual bool NamesLayerWhenInputMissing() const { return false; }
    // Reshape's extra conditions; null when the shapes can be computed.
    virtual const char* ShapeProblem() const { return nullptr; }
    // Computes the output from the input; the Forward result.
    virtual int Compute() = 0;

    // The four checks of the hard activations' VerifyParameter.
    void VerifyTypeAndNames(int32_t top_type) const;

    bool in_place_now_ = false;
};

}  // namespace brevalto
