#pragma once
// The CoreML back end of the facade (forward type 10).  The configuration's
// model buffer is the path of a model file or of a compiled model folder;
// OQTMMProcessNN loads and runs it.  This class only translates facade
// tensors to the run object's records and back (types, order, layout).
//
// Before system version 11 every operation reports 2.  Output data belongs
// to this object and stays valid until its next GetOutputBuffer.
#include <memory>
#include <vector>

#include "nn_interface/NNInterfaceImpl/src/CoreML/VexoCoreMLTensor.h"
#include "nn_interface/NNInterfaceImpl/src/NetworkInterface.h"

class OQTMMProcessNN;

namespace VEXONN {

class CoreMLNetwork : public NetworkInterface {
public:
    CoreMLNetwork() = default;
    ~CoreMLNetwork() override;

    int CreateNetwork(VexoNNInternalConfig& config) override;
    int SetInputBuffer(const std::vector<Tensor>& inputs) override;
    int Inference() override;
    // Nothing to do: the model's input sizes are fixed.
    int ReInferShape(int32_t height, int32_t width) override;
    using NetworkInterface::ReInferShape;
    int GetOutputBuffer(std::vector<Tensor>* outputs) override;
    int GetInputConfig(std::vector<Tensor>& inputs) override;

    // Releases the run object and the output records.
    void releaseData();
    // For tests: the run object (null before a successful CreateNetwork).
    OQTMMProcessNN* processor() const { return processNN_.get(); }

private:
    VexoNNInternalConfig* config_ = nullptr;
    std::shared_ptr<OQTMMProcessNN> processNN_;
    std::vector<VexoCoreML::Tensor*> outputs_;
    void* channelsLastBuffer_ = nullptr;
    size_t channelsLastBytes_ = 0;
    bool outputsChannelsFirst = true;
};

int64_t VexoNNDataTypeToCoreMLType(int32_t type);
int32_t CoreMLTypeToVexoNNDataType(int64_t type);
// Run-object code to facade code.
int IosErrorCodeMap(int code);

void transchw2hwc(float* dst, const float* src, int height, int width, int channels);
void transhwc2chw(float* dst, const float* src, int height, int width, int channels);

}  // namespace VEXONN
