#pragma once
// The indirect float convolution strategy: any kernel, stride, dilation,
// padding and group count, computed without copying the input.
//
// When the weights are built the subclass picks the tile (mr_ output pixels
// by nr_ output channels) and the micro-kernel from the output channels per
// group, the weights are packed per group in blocks of nr_ channels
// (IndirectFloatKernels.h) and a zero row of channel_in_ floats is made.
// Before a pass the indirection buffer is filled again whenever the output
// size, the input size, the batch or the input address differ from the last
// fill; it holds one run of tiles per image.  Each image's full tiles run on
// the network's workers (one tile per range item), its partial last tile on
// the calling thread; every tile computes all groups and blocks, so each
// output element has one writer and the same value at any thread count.
#include <cstddef>
#include <memory>
#include <vector>

#include "inference/cpu/conv/Conv2D.h"
#include "inference/cpu/conv/IndirectFloatKernels.h"

namespace brevalto {

class Conv2DIndirectFloat : public Conv2D {
public:
    Conv2DIndirectFloat(const ConvParam& conv_param, const LayerParam& layer_param);

    void forward() override;
    int buildWeight(const signed char* data, std::shared_ptr<MemStore>& store) override;
    int bindSharedWeight() override;
    const char* layoutName() const override { return "indirect-float"; }

    // Sets mr_, nr_ and ukernel_.
    virtual void buildIndirectRun() = 0;
    // The count decoded weights to pack: a subclass may convert them into
    // scratch first; these float weights are packed as they are.
    virtual const float* getWeightData(Blob& scratch, int count, const float* weights);

    int mr() const { return mr_; }
    int nr() const { return nr_; }
    IndirectFloatUkernel ukernel() const { return ukernel_; }
    // How many times the indirection buffer was filled.
    int indirectionFills() const { return fills_; }
    const std::vector<const float*>& indirection() const { return indirection_; }
    const std::vector<float>& zeroRow() const { return zero_row_; }

protected:
    int mr_ = 6;
    int nr_ = 8;
    IndirectFloatUkernel ukernel_ = nullptr;

private:
    // Fills the buffer for the current input and output; false without memory.
    bool Refill();

    std::vector<const float*> indirection_;
    std::vector<float> zero_row_;
    int last_out_h_ = 0;
    int last_out_w_ = 0;
    int last_in_h_ = 0;
    int last_in_w_ = 0;
    int last_num_ = 0;
    const void* last_input_ = nullptr;
    int relu_ = 0;
    int fills_ = 0;
};

class Conv2DIndirectFloatArm : public Conv2DIndirectFloat {
public:
    using Conv2DIndirectFloat::Conv2DIndirectFloat;

    // Every float layer: both element types 4.
    static bool Optimization(const ConvParam& c, const LayerParam& l);
    // Output channels per group 1-2: 6 x 2; 3-4: 4 x 4; otherwise 6 x 8.
    void buildIndirectRun() override;
};

}  // namespace brevalto
