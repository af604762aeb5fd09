#pragma once
// Up-sampling and resizing layers.
//   UpSampling <name> <bottom> <top> NEAREST|LINEAR|BILINEAR   (x2)
//   Upsample   <name> scale nearest|linear align_corners half_pixel <bottom> <top>
//   Resize     <name> out_h out_w nearest|linear align_corners half_pixel <bottom> <top>
//
//  - Top names are the layer names (another name is reported and replaced).
//  - Index and weight tables are built by Reshape for the current bottom:
//    16-bit source indices (input h and w up to 32767; larger inputs and
//    failed table allocations are refused), weight pairs of floats or of
//    9-bit fixed-point integers adding up to 512.
//  - UpSampling "LINEAR" counts taps outside the input as zero without
//    rescaling the rest (corners 9/16, borders 3/4 of full weight);
//    "BILINEAR" clamps to the edge.  Upsample/Resize "linear" clamps too.
//  - Fixed-point interpolation sums Q18 products in 64 bits and shifts right
//    by 18 (rounding towards minus infinity); results keep the input's
//    fraction length.  Every image of the batch is computed.
//  - Float rows are shared out through ThreadFor from 33 output rows on.
#include <cstdint>
#include <memory>
#include <string>

#include "inference/core/Blob.h"
#include "inference/cpu/TensorLayer.h"

namespace brevalto {

class MemStore;

// One aligned table; freed with its owner.
class AlignedTable {
public:
    AlignedTable() = default;
    ~AlignedTable();
    AlignedTable(const AlignedTable&) = delete;
    AlignedTable& operator=(const AlignedTable&) = delete;
    // Replaces the table by one of bytes (at least 1); false when the
    // allocation failed (the table is then empty).
    bool Reset(int64_t bytes);
    void Free();
    template <class T>
    T* as() const { return static_cast<T*>(p_); }

private:
    void* p_ = nullptr;
};

// The tables of one axis: source index k of each output index and the
// weights of k and k + 1.
struct UpAxisTables {
    AlignedTable index;    // int16_t per output index
    AlignedTable weights;  // float[2] or int16_t[2] per output index
};

class UpSampleLayer : public TensorLayer {
public:
    UpSampleLayer();
    ~UpSampleLayer() override;
    int ParseConfig(const std::string& line) override;
    int SetParam(std::shared_ptr<MemStore>& store);
    int Reshape(std::shared_ptr<MemStore>& store) override;
    int Forward() override;
    int LayerOutputByteNum() override;
    void SetOutputMem(void* mem) override;

    std::string bottom_blob_name_;
    std::string top_blob_name_;
    std::string mode_ = "NEAREST";
    Blob* bottom_blob_ = nullptr;
    std::unique_ptr<Blob> top_blob_;
    UpAxisTables rows_, cols_;
};

class Upsample2Layer : public TensorLayer {
public:
    Upsample2Layer();
    ~Upsample2Layer() override;
    int ParseConfig(const std::string& line) override;
    int SetParam(std::shared_ptr<MemStore>& store);
    int Reshape(std::shared_ptr<MemStore>& store) override;
    int Forward() override;
    int LayerOutputByteNum() override;
    void SetOutputMem(void* mem) override;
    void freeLinearMemory();

    std::string bottom_blob_name_;
    std::string top_blob_name_;
    std::string mode_ = "nearest";
    float scale_ = 0.0f;
    int32_t output_height_ = 0, output_width_ = 0;
    float col_scale_ = 0.0f, row_scale_ = 0.0f;
    bool align_corners_ = false;
    bool half_pixel_ = false;
    Blob* bottom_blob_ = nullptr;
    std::unique_ptr<Blob> top_blob_;
    UpAxisTables rows_, cols_;
    AlignedTable col_runs_;  // int16_t lengths of runs of consecutive source columns
    int32_t run_count_ = 0;
    AlignedTable row_cache_;  // two horizontally interpolated rows (float bottoms)

protected:
    // Reads the numbers and names after the layer name (the scale form).
    virtual void ParseSize(class StringParser& p);
    void ForceTopName();
};

class ResizeLayer : public Upsample2Layer {
public:
    int ParseConfig(const std::string& line) override;

protected:
    void ParseSize(class StringParser& p) override;
};

}  // namespace brevalto
