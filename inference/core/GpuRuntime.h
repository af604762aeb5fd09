#pragma once
// The GPU network and runtime as the CPU engine sees them, and the factories
// that pick their implementation.
//
// Design rules:
//  - The implementation (the Metal back end) registers its two makers once
//    with RegisterGpuImplementation; until it does, no GPU path exists and
//    every network runs on the CPU.  Tests register fakes and restore what
//    they replaced.
//  - Neither factory prints; the support test prints the device line on
//    every Network::make call.
#include <memory>
#include <string>
#include <vector>

#include "inference/core/Tensor.h"

namespace brevalto {

// The back end's built layer sequence; the engine only passes it on.
class Sequential : public Module {};

class Network {
public:
    virtual ~Network();
    // Builds the sequence from the text and weights; null on failure.
    virtual std::shared_ptr<Sequential> buildGraph(const char* text, const signed char* weights, int size,
                                                   bool half_float, const std::vector<std::string>& outputs) = 0;
    // The input shapes the description's input lines declare.
    virtual std::vector<TensorShape> defaultIn() = 0;

    // Runs the support test, then, for kind 1 when it passed, a new network.
    static std::shared_ptr<Network> make(RuntimeType kind);
};

class Runtime {
public:
    virtual ~Runtime();
    // False when the device or its kernels could not be set up.
    virtual bool ready() const = 0;
    virtual void setSequential(std::shared_ptr<Sequential> sequence) = 0;
    virtual void build(const std::vector<Tensor>& inputs) = 0;
    virtual void forward(const std::vector<Tensor>& inputs, std::vector<Tensor>& outputs) = 0;
    virtual std::vector<std::string> outName() = 0;
    virtual int getLayers() = 0;
    virtual int getOutputNum() = 0;
    virtual TensorShape getOutShapeByIndex(int index) = 0;

    // For kind 1 a new runtime when it is ready; otherwise null.
    static std::shared_ptr<Runtime> make(RuntimeType kind);
};

struct GpuImplementation {
    std::shared_ptr<Network> (*make_network)() = nullptr;
    std::unique_ptr<Runtime> (*make_runtime)() = nullptr;
};

// Installs the GPU implementation (both makers, or none) and returns the one
// it replaced.
GpuImplementation RegisterGpuImplementation(const GpuImplementation& impl);

// Prints "device id is <model>"; true when a GPU implementation is
// registered and the system version is 11 or later.
bool OsSupportGPURuntime();

}  // namespace brevalto
