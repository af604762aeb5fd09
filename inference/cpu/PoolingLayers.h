#pragma once
// Pooling layers: MAX or AVE of each channel over rectangular windows.
//   Pooling     <name> kh kw sh sw ph pw top_type top_fl MAX|AVE <bottom> <top>
//   PoolingDown <name> kh kw sh sw ph pw top_type top_fl MAX|AVE <bottom> <top> [GLOBAL]
//   PoolingV2   <name> kh kw sh sw pt pb pl pr top_type top_fl MAX|AVE <bottom> <top>
//
//  - Pooling rounds its output size up, PoolingDown and PoolingV2 down.
//  - Windows: a float top places windows over the padding (padding cells are
//    never read or counted) except for AVE of a fixed-point bottom; the
//    fixed-point tops start windows at stride * i and only clip them at the
//    edge, the padding entering the output size alone.  Networks rely on
//    both placements.
//  - Float top: MAX times 2^-fl of the bottom (an empty window keeps
//    -FLT_MAX); AVE is sum * 2^-fl * (1 / cells), 0 for an empty window.
//  - Fixed-point top: MAX and AVE rescaled by 2^(top_fl - bottom fl),
//    rounded halves up and saturated to -128..127 or -2047..2047; AVE over
//    a power-of-two cell count is a rounding shift; "GLOBAL" PoolingDown
//    divides by the largest power of two not above the cell count.
//  - Refused: kernel or stride below 1, a negative pad or output extent, a
//    float bottom with a fixed-point top, PoolingV2 on fixed point.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "inference/core/Blob.h"
#include "inference/cpu/TensorLayer.h"

namespace brevalto {

class MemStore;

// Where the windows of one axis lie and how they are clipped.
struct PoolAxis {
    int32_t in = 0, out = 0;
    int32_t kernel = 1, stride = 1;
    int32_t pad = 0;     // the padding before the first input row or column
    bool padded = true;  // windows start at stride * i - pad
    // [first, end) of window i, clipped to the input; empty when end <= first.
    void Window(int64_t i, int64_t& first, int64_t& end) const;
};

class PoolingLayer : public TensorLayer {
public:
    PoolingLayer();
    int ParseConfig(const std::string& line) override;
    int SetParam(std::shared_ptr<MemStore>& store);
    int Reshape(std::shared_ptr<MemStore>& store) override;
    int Forward() override;
    int LayerOutputByteNum() override;
    void SetOutputMem(void* mem) override;
    void VerifyParameter() override;
    virtual bool is_global();

    // Halves a until it is at most 1; count is the number of halvings and
    // the result 2^count.
    int get_num_power2(int a, int& count);

    template <class T>
    int ForwardFloat32();
    int ForwardFloat32Int8();
    int ForwardFloat32Int16();
    int ForwardInt8();
    int ForwardInt16();

    std::string bottom_blob_name_;
    std::string top_blob_name_;
    Blob* bottom_blob_ = nullptr;
    std::unique_ptr<Blob> top_blob_;
    int32_t kernel_h_ = 0, kernel_w_ = 0, stride_h_ = 0, stride_w_ = 0, pad_h_ = 0, pad_w_ = 0;
    int32_t top_type_ = 4;
    int32_t top_fl_ = 0;
    std::string pool_;

protected:
    // Reads the thirteen tokens of the line.
    void ParseCommon(class StringParser& p);
    // The output extent of one axis (may be negative, then refused).
    virtual int64_t OutputExtent(int64_t in, int64_t kernel, int64_t stride, int64_t pad) const;
    PoolAxis Axis(bool rows, bool padded) const;
    template <class T, class O>
    int FixedTop();

    std::vector<int64_t> acc_;    // one sum per channel, for windows too large for 32-bit sums
    std::vector<int32_t> acc32_;  // one sum per channel
};

class PoolingDownLayer : public PoolingLayer {
public:
    int ParseConfig(const std::string& line) override;
    bool is_global() override;

    std::string global_;

protected:
    int64_t OutputExtent(int64_t in, int64_t kernel, int64_t stride, int64_t pad) const override;
};

class PoolingV2Layer : public TensorLayer {
public:
    PoolingV2Layer();
    int ParseConfig(const std::string& line) override;
    int SetParam(std::shared_ptr<MemStore>& store);
    int Reshape(std::shared_ptr<MemStore>& store) override;
    int Forward() override;
    int LayerOutputByteNum() override;
    void SetOutputMem(void* mem) override;
    void VerifyParameter() override;

    template <class T>
    int ForwardFloat32();

    std::string bottom_blob_name_;
    std::string top_blob_name_;
    Blob* bottom_blob_ = nullptr;
    std::unique_ptr<Blob> top_blob_;
    int32_t kernel_h_ = 0, kernel_w_ = 0, stride_h_ = 0, stride_w_ = 0;
    int32_t pad_top_ = 0, pad_bottom_ = 0, pad_left_ = 0, pad_right_ = 0;
    int32_t top_type_ = 4;
    int32_t top_fl_ = 0;
    std::string pool_;
};

}  // namespace brevalto
