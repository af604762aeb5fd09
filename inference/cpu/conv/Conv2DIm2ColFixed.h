#pragma once
// The fixed-point fallbacks: any kernel, stride, pad and dilation of an
// int16 or int8 layer that is not depthwise.  Each output pixel's receptive
// field is copied into one row of a column blob (Im2ColFixed.h), then the
// GEMM strategy multiplies the rows by its weights as a 1x1 layer of KA
// input channels: K = kernel_h * kernel_w * channel_in_ rounded up to 4
// (int16) or 8 (int8), the weight rows padded with zeros alike.
//
// The column blob owns no memory: it is the network's one shared column
// buffer (SetColMem), sized from the largest column any layer registers in
// reshape.  It holds one image; a batch is copied and multiplied image by
// image.  The fast copiers serve only undilated layers with left/right pads
// equal to top/bottom; everything else goes through im2col_generic.
// Grouped layers and weights of another element type fail the build with 2.
#include <memory>

#include "inference/cpu/conv/Conv2DGemmInt16Arm.h"
#include "inference/cpu/conv/Conv2DGemmInt8Arm.h"

namespace brevalto {

class Conv2DIm2ColInt16Arm : public Conv2DGemmInt16Arm {
public:
    using Conv2DGemmInt16Arm::Conv2DGemmInt16Arm;

    int alignChannel() const override;
    int reshape(std::shared_ptr<MemStore>& store) override;
    void forward() override;
    Blob* getCol() override { return &m_col; }
    int buildWeight(const signed char* data, std::shared_ptr<MemStore>& store) override;
    int bindSharedWeight() override;
    const char* layoutName() const override { return "im2col-int16"; }

    // Fills the column blob from image n of the bottom; true when a fast
    // copier took the geometry.
    bool im2col(int n = 0);

    Blob m_col;
};

class Conv2DIm2ColInt8Arm : public Conv2DGemmInt8Arm {
public:
    using Conv2DGemmInt8Arm::Conv2DGemmInt8Arm;

    int alignChannel() const override;
    int reshape(std::shared_ptr<MemStore>& store) override;
    void forward() override;
    Blob* getCol() override { return &m_col; }
    int buildWeight(const signed char* data, std::shared_ptr<MemStore>& store) override;
    int bindSharedWeight() override;
    const char* layoutName() const override { return "im2col-int8"; }

    bool im2col(int n = 0);

    Blob m_col;
};

}  // namespace brevalto
