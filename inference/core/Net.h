#pragma once
// One loaded network: built from a description text and a weight buffer (on
// the GPU path when the text, the device and the inputs allow, otherwise on
// the CPU through the graph builder), its outputs placed in one planned pool,
// run forward and queried for blobs by name.
//
// Design rules:
//  - Driven by one thread at a time; no lock.  Layers may spread their inner
//    loops over threads within Forward.
//  - Each build makes a new store and graph and forgets the previous build's
//    GPU objects and sizes.
//  - A reshape that a layer refuses, or a plan that cannot be allocated,
//    keeps the previous plan and marks the network unrunnable (Forward then
//    returns -1 and runs nothing) until a later reshape succeeds: the layers
//    reshaped before the failure may be larger than their blocks.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "inference/core/Tensor.h"

namespace brevalto {

class Blob;
class Layer;
class MemStore;
class NetGraph;
class Network;
class Runtime;
class ThreadPool;

class Net {
public:
    Net();
    ~Net();
    Net(const Net&) = delete;
    Net& operator=(const Net&) = delete;

    // 0, 1 when the pool or column buffer could not be allocated, 4 when the
    // graph did not build.  weight_len: the buffer's length, negative when
    // unknown.
    int InitNet(const char* text, const signed char* weights, const std::vector<std::string>& outputs,
                int64_t weight_len = -1);
    // True when the built network runs on a GPU runtime.
    bool GpuInUse() const { return runtime_kind_ == 1 && runtime_; }
    // 0, or -1 when a failed reshape left the network unrunnable.
    int Forward();
    // 0; 1 when the new plan could not be allocated, 2 when a layer refused
    // the new shapes.
    int InferShape(int width, int height);
    int Reshape();
    Blob* GetBlob(const std::string& name);
    Blob* getDataBlob();
    void defaultInSize(int& height, int& width);
    std::string LayerName(int index);
    // Name of the blob the last layer writes (its last, when it writes
    // several): a layer's output may be named apart from the layer.
    std::string LastOutputName();
    int GetLayers();
    void allocOutTensors();
    void enforceCPURuntime() { enforce_cpu_ = 1; }
    void VerifyParameters();
    void Reset();
    // 0, or 3 when no layer has the name.
    int SkipLayer(const std::string& name);
    std::string getInputName();
    int GetWeightLen() const;
    int InputCount() const;
    bool Runnable() const { return runnable_; }
    // The CPU layers in execution order (empty on the GPU path).
    const std::vector<std::shared_ptr<Layer>>& layers() const { return layers_; }

    // Thread count of the network's parallel loops; below 2 they run inline.
    // n threads are the calling thread and n - 1 workers the network owns
    // (at most kMaxWorkers), started here and kept until the count changes.
    static constexpr int kMaxWorkers = 63;
    void setThreads(int n);
    int threads() const { return threads_; }
    // The network's workers; null while it runs on one thread.
    ThreadPool* workerPool() const { return worker_pool_.get(); }

    // The planner's two steps: 0, or 1 when memory could not be had.
    int SetLayerOutputMem();
    int SetColBlob();

    bool built_ = false;

private:
    int TryGpuPath(const char* text, const signed char* weights, const std::vector<std::string>& outputs);
    // Reshapes the computed layers and re-plans when the area grew; on
    // failure the network stays unrunnable until a later success.
    int ReshapeAndPlan(int width, int height, bool record_smaller);

    int32_t threads_ = 1;
    std::unique_ptr<ThreadPool> worker_pool_;
    std::vector<std::shared_ptr<Layer>> layers_;
    std::shared_ptr<NetGraph> graph_;
    std::shared_ptr<MemStore> store_;
    int32_t planned_width_ = 0, planned_height_ = 0;
    int32_t input_width_ = 0, input_height_ = 0;
    int32_t input_channels_ = 3;
    int32_t runtime_kind_ = 0;
    std::shared_ptr<Runtime> runtime_;
    std::shared_ptr<Network> network_;
    std::vector<Tensor> input_tensors_, output_tensors_;
    int32_t enforce_cpu_ = 0;
    std::vector<std::string> input_names_;
    bool runnable_ = true;
};

}  // namespace brevalto
