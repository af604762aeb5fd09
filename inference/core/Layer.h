#pragma once
// Base of every CPU operator of the inference engine.
//
// Design rules:
//  - Layers are held by shared pointer in the network's layer list and used
//    by one thread at a time; only the inner loops of Forward run on several
//    threads (ParallelFor), each writing its own part of the output.
//  - Call order over a network's life: construct; ParseConfig with the
//    description line; SetParam (a non-virtual operation of each class: the
//    store alone, or the weight pointer, a consumed count and the store);
//    Reshape with the store.  The network then sets net_, calls Reshape with
//    the store once more, asks LayerOutputByteNum and inPlace, hands out
//    memory with SetOutputMem (layers whose ShapeInferOp is false) and
//    SetColMem, and calls Forward once per inference, leaving out skipped and
//    shape-inference layers.  A new input size repeats Reshape and the
//    memory hand-out.
//  - Operations return 0 on success.  A non-zero SetParam or Reshape result
//    fails the build; Reshape is how a layer refuses shapes it cannot compute.
//  - Each layer class declares its own input and output members, named
//    bottom_blob_name_ / bottom_blob_names_, top_blob_name_ / top_blobs_,
//    bottom_blob_ / bottom_blobs_, top_blob_, top_type_ and top_fl_; outputs
//    are registered in the store under the output name + "_output".
#include <memory>
#include <string>

namespace brevalto {

class MemStore;
class Net;

class Layer {
public:
    Layer() = default;
    Layer(const Layer&) = delete;
    Layer& operator=(const Layer&) = delete;

    virtual int ParseConfig(const std::string& line);
    virtual int Reshape();
    virtual int Reshape(std::shared_ptr<MemStore>& store);
    virtual void InferShape();
    virtual void SetShapeInferOp(bool on);
    virtual bool ShapeInferOp();
    virtual int Forward();
    virtual int LayerOutputByteNum();
    virtual void SetOutputMem(void* mem);
    virtual void SetColMem(void* mem);
    virtual ~Layer();
    virtual void VerifyParameter();
    virtual void Reset();
    virtual bool inPlace();

    std::string layer_name_;
    bool skip_ = false;
    bool shape_infer_op_ = false;
    // Owning network; null while the graph builder reshapes the layer.
    Net* net_ = nullptr;
};

}  // namespace brevalto
