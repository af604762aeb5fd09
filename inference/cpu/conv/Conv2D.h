#pragma once
// Base of every convolution strategy, and the strategy that computes nothing.
//
// Design rules:
//  - A strategy is built from copies of the layer's two records and from
//    then on does all the layer's work: weight loading (loadWeight, once),
//    output shape (setNet then reshape, at every shape inference) and the
//    forward pass.  The output blob never owns memory: the network's plan
//    binds it through the layer.
//  - Weights and bias are registered in the store under the layer name +
//    "_weight_blob" / "_bias_blob".  A later layer of the same name reuses
//    them (reads nothing, deletes nothing), provided it was built from
//    equal records; each reuse still binds the strategy's kernel.  The
//    first layer owns the blobs and takes their entries out of the store
//    when it goes; layers sharing them must not outlive it (a network
//    destroys its layers together).
//  - Results are 0 on success, 1 when weights cannot be read or memory is
//    missing, 2 when the strategy cannot compute the layer, 3 when the input
//    is not registered.  Each failure prints one line naming the layer.
//  - Everything runs on the thread that drives the network; kernels may
//    spread one forward pass over its workers (m_net).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "inference/core/Blob.h"
#include "inference/cpu/conv/ConvParam.h"

namespace brevalto {

class MemStore;
class Net;

class Conv2D {
public:
    Conv2D(const ConvParam& conv_param, const LayerParam& layer_param);
    virtual ~Conv2D();
    Conv2D(const Conv2D&) = delete;
    Conv2D& operator=(const Conv2D&) = delete;

    // Reads (or reuses) weights and bias; consumed receives the bytes taken
    // from the weight buffer (left alone when the weights are reused).
    virtual int loadWeight(const signed char* data, int& consumed, std::shared_ptr<MemStore>& store);
    // Shapes and registers the output; 3 when the input is unknown.
    virtual int reshape(std::shared_ptr<MemStore>& store);
    virtual void forward();
    virtual Blob* getBottom() { return m_bottom; }
    virtual Blob* getTop() { return &m_top; }
    virtual void setNet(Net* net) { m_net = net; }
    // The column buffer the network binds its shared column memory to; none here.
    virtual Blob* getCol() { return nullptr; }
    // Fills m_weight in the strategy's layout and binds its kernel.
    virtual int buildWeight(const signed char* data, std::shared_ptr<MemStore>& store);
    // channel_out_ 32-bit bias values in the accumulator's format.
    virtual int buildBias(const signed char* data, std::shared_ptr<MemStore>& store);
    // Binds the kernel for weights another layer of equal records laid out.
    virtual int bindSharedWeight() { return 0; }
    // A short word naming the weight layout; layers share weights only
    // between strategies of the same layout.
    virtual const char* layoutName() const { return "plain"; }

    std::string getWeightName() const { return m_layer_param.layer_name_ + "_weight_blob"; }
    std::string getBiasName() const { return m_layer_param.layer_name_ + "_bias_blob"; }
    // Finds the input and any weights registered under this layer's names.
    bool sharedWeight(std::shared_ptr<MemStore>& store);
    // Weight values of one layer: kernel_h_ * kernel_w_ * channel_in_ *
    // channel_out_ / group_, or -1 when that does not fit 31 bits.
    int weightCount() const;
    // What a layer must share with the one whose weights it reuses.
    std::string weightSignature() const;
    // count floats at src, copied into keep when src is not float-aligned
    // (raw weights follow earlier layers' records at any byte offset).
    static const float* alignedFloats(const void* src, size_t count, std::vector<float>& keep);

    Blob* m_bottom = nullptr;  // not owned
    Blob m_top;
    Blob* m_weight = nullptr;
    Blob* m_bias = nullptr;
    bool m_weight_shared = false;
    ConvParam m_conv_param;
    LayerParam m_layer_param;
    int m_shift = 0;
    Net* m_net = nullptr;

private:
    // The store the owned weight and bias blobs are registered in.
    std::weak_ptr<MemStore> m_owner_store;
};

}  // namespace brevalto
