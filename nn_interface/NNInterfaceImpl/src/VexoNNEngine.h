#pragma once
// The facade engine: how a vision module runs a neural network without
// knowing which back end executes it.
//
// Order of use: EngineFactory::Create, Init once, GetInputConfig, then per
// frame SetInput, Inference, GetOutput.  Every operation returns a small code
// (0 success).  A nonzero code stored by Init, SetInput, GetInputConfig,
// Inference or ReInferShape sticks: every later call (a new Init too) fails
// with it, so a caller discards a failed engine and creates a new one.
// Release makes the engine fail with 4.  One thread at a time, no locks.
#include <memory>
#include <vector>

#include "nn_interface/NNInterfaceImpl/src/VexoNNConfig.h"
#include "nn_interface/NNInterfaceImpl/src/VexoNNTensor.h"

namespace VEXONN {

// Held only to switch SetInput and Inference; nothing calls it.
class VexoNNAsyncOutputListener {
public:
    virtual ~VexoNNAsyncOutputListener() = default;
};

class VexoNNEngine {
public:
    virtual ~VexoNNEngine() = default;
    virtual int Init(const Config& config) = 0;
    virtual int SetInput(const std::vector<Tensor>& inputs) = 0;
    virtual int GetInputConfig(std::vector<Tensor>& inputs) = 0;
    virtual int Inference() = 0;
    virtual int ReInferShape(int32_t height, int32_t width) = 0;
    virtual int ReInferShape(const std::vector<Tensor>& inputs) = 0;
    virtual int GetOutput(std::vector<Tensor>* outputs) = 0;
    virtual void Release() = 0;
    virtual int SetAsyncOutputListener(std::shared_ptr<VexoNNAsyncOutputListener> listener) = 0;
    virtual ForwardType GetForwardType() = 0;
};

class EngineFactory {
public:
    static std::shared_ptr<VexoNNEngine> Create();
};

}  // namespace VEXONN
