#pragma once
// The only engine: a back end chosen by forward type, the engine's own copy
// of the configuration and the sticky error.
#include <cstdint>
#include <memory>

#include "nn_interface/NNInterfaceImpl/src/NetworkInterface.h"
#include "nn_interface/NNInterfaceImpl/src/VexoNNEngine.h"
#include "nn_interface/NNInterfaceImpl/src/VexoNNInternalConfig.h"

namespace VEXONN {

class VexoNNEngineImpl : public VexoNNEngine {
public:
    ~VexoNNEngineImpl() override;
    int Init(const Config& config) override;
    int SetInput(const std::vector<Tensor>& inputs) override;
    int GetInputConfig(std::vector<Tensor>& inputs) override;
    int Inference() override;
    int ReInferShape(int32_t height, int32_t width) override;
    int ReInferShape(const std::vector<Tensor>& inputs) override;
    int GetOutput(std::vector<Tensor>* outputs) override;
    void Release() override;
    int SetAsyncOutputListener(std::shared_ptr<VexoNNAsyncOutputListener> listener) override;
    ForwardType GetForwardType() override;

    // The engine's own configuration, for tests and tools.
    const VexoNNInternalConfig& internalConfig() const { return config_; }

private:
    // True (after logging) when an earlier failure blocks `operation`.
    bool Blocked(const char* operation) const;
    // True (after logging) when there is no back end for `operation`.
    bool NoNet(const char* operation) const;

    std::shared_ptr<NetworkInterface> net_;
    std::shared_ptr<VexoNNAsyncOutputListener> listener_;
    VexoNNInternalConfig config_;
    uint32_t lastError_ = 0;
};

}  // namespace VEXONN
