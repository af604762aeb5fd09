#pragma once
// The indirect int16 and int8 convolution strategies (one group): the
// mechanism of the float family (Conv2DIndirectFloat.h) with the
// fixed-point packings and micro-kernels of IndirectFixedKernels.h.
//   int16: tiles of 4 pixels by 8 channels; int16_indirect_ukernel_4x8, or
//          _remain1.._remain3 for channel_in_ mod 4 = 1..3
//   int8:  tiles of 2 pixels by 8 channels, 64-byte weight blocks;
//          int8_indirect_ukernel_2x8
// The indirection buffer holds one run of tiles per image and is filled
// again whenever the output size, the input size, the batch or the input
// address change.  Each image's full tiles run on the network's workers,
// its partial tile on the calling thread; every output element has one
// writer, so results do not depend on the thread count.  Grouped layers
// and weights of another element type fail the build with 2.
#include <cstddef>
#include <memory>
#include <vector>

#include "inference/cpu/conv/Conv2D.h"
#include "inference/cpu/conv/IndirectFixedKernels.h"

namespace brevalto {

template <class T>
class Conv2DIndirectFixed : public Conv2D {
public:
    using Ukernel = void (*)(size_t, size_t, size_t, size_t, const T**, const T*, T*, const int*, size_t, size_t,
                             size_t, int, int);

    Conv2DIndirectFixed(const ConvParam& conv_param, const LayerParam& layer_param);

    void forward() override;
    int buildWeight(const signed char* data, std::shared_ptr<MemStore>& store) override;
    int bindSharedWeight() override;

    // Sets mr_, nr_, ukernel_ and the kernel's name.
    virtual void buildIndirectRun() = 0;

    int mr() const { return mr_; }
    int nr() const { return nr_; }
    const char* kernelName() const { return name_; }
    int indirectionFills() const { return fills_; }
    const std::vector<const T*>& indirection() const { return indirection_; }
    const std::vector<T>& zeroRow() const { return zero_row_; }

protected:
    int mr_ = 6;
    int nr_ = 8;
    Ukernel ukernel_ = nullptr;
    const char* name_ = "";

private:
    int Refusal() const;
    bool Refill();

    std::vector<const T*> indirection_;
    std::vector<T> zero_row_;
    int last_out_h_ = 0;
    int last_out_w_ = 0;
    int last_in_h_ = 0;
    int last_in_w_ = 0;
    int last_num_ = 0;
    const void* last_input_ = nullptr;
    int relu_ = 0;
    int fills_ = 0;
};

class Conv2DIndirectInt16 : public Conv2DIndirectFixed<short> {
public:
    using Conv2DIndirectFixed<short>::Conv2DIndirectFixed;
    const char* layoutName() const override { return "indirect-int16"; }
};

class Conv2DIndirectInt16Arm : public Conv2DIndirectInt16 {
public:
    using Conv2DIndirectInt16::Conv2DIndirectInt16;
    // Both types int16, not 1x1, kernel_h * kernel_w * channel_in_ <= 512.
    static bool Optimization(const ConvParam& c, const LayerParam& l);
    void buildIndirectRun() override;
};

class Conv2DIndirectInt8 : public Conv2DIndirectFixed<signed char> {
public:
    using Conv2DIndirectFixed<signed char>::Conv2DIndirectFixed;
    const char* layoutName() const override { return "indirect-int8"; }
};

class Conv2DIndirectInt8Arm : public Conv2DIndirectInt8 {
public:
    using Conv2DIndirectInt8::Conv2DIndirectInt8;
    // Both types int8, not 1x1, channel_in_ 24, 40, 56, ... (8 past a
    // multiple of 16, not 8 itself), channel_out_ a multiple of 8.
    static bool Optimization(const ConvParam& c, const LayerParam& l);
    void buildIndirectRun() override;
};

extern template class Conv2DIndirectFixed<short>;
extern template class Conv2DIndirectFixed<signed char>;

}  // namespace brevalto
