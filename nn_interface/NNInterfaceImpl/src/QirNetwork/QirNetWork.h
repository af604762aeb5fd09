#pragma once
// The CPU back end of the facade: the inference engine's run object, fed the
// container's text and weights.  Forward types 0 (CPU) and 5 (METAL) differ
// only in how the text is prepared and in one shape inference before inputs
// are described.
#include <memory>
#include <string>
#include <vector>

#include "nn_interface/NNInterfaceImpl/src/NetworkInterface.h"

namespace brevalto {
class Thrustor;
struct LayerOutput;
}  // namespace brevalto

namespace VEXONN {

class QirNetWork : public NetworkInterface {
public:
    QirNetWork();
    ~QirNetWork() override;

    int CreateNetwork(VexoNNInternalConfig& config) override;
    int SetInputBuffer(const std::vector<Tensor>& inputs) override;
    int Inference() override;
    int ReInferShape(int32_t height, int32_t width) override;
    using NetworkInterface::ReInferShape;
    int GetOutputBuffer(std::vector<Tensor>* outputs) override;
    int GetInputConfig(std::vector<Tensor>& inputs) override;
    // A GPU request runs on the CPU unless the run object took a GPU runtime.
    ForwardType RunningType(ForwardType asked) const override;

    // For tests and tools: the run object this back end drives.
    brevalto::Thrustor& thrustor() { return *m_thrustor; }

private:
    brevalto::LayerOutput View(const std::string& name);

    VexoNNInternalConfig* config_ = nullptr;
    std::shared_ptr<brevalto::Thrustor> m_thrustor;
    std::vector<std::string> inputNames_;
    std::vector<std::string> outputNames_;
};

// Run-object result to facade code: 0 stays 0, anything else is 3.
int QirErrorCodeMap(int code);

}  // namespace VEXONN
