#pragma once
// The back-end interface of the facade.
//
// A back end is created by NetworkFactory and owned by one engine, which
// calls it from one thread at a time.  CreateNetwork keeps a pointer to the
// engine's configuration (the engine outlives the back end's use of it).
// Every operation returns a facade code: 0 success, otherwise the code the
// engine stores as its sticky error (see VexoNNEngine.h).
#include <cstdint>
#include <vector>

#include "nn_interface/NNInterfaceImpl/src/VexoNNInternalConfig.h"
#include "nn_interface/NNInterfaceImpl/src/VexoNNTensor.h"

namespace VEXONN {

class NetworkInterface {
public:
    virtual int CreateNetwork(VexoNNInternalConfig& config) = 0;
    virtual int SetInputBuffer(const std::vector<Tensor>& inputs) = 0;
    virtual int Inference() = 0;
    virtual int ReInferShape(int32_t height, int32_t width) = 0;
    // Not supported by any back end here.
    virtual int ReInferShape(const std::vector<Tensor>&) { return 2; }
    virtual int GetOutputBuffer(std::vector<Tensor>* outputs) = 0;
    virtual int GetInputConfig(std::vector<Tensor>& inputs) = 0;
    // The back end that actually runs the network, given the one asked for
    // (a GPU request can end on the CPU).
    virtual ForwardType RunningType(ForwardType asked) const { return asked; }
    virtual ~NetworkInterface() = default;
};

}  // namespace VEXONN
