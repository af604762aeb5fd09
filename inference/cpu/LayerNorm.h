#pragma once
// "LayerNorm <name> <axes> <unused> <affine> <gamma type> <fl> <beta type>
// <fl> <top type> <top fl> <bottom> <top>": normalises groups of float
// values of every image to zero mean and unit variance, then optionally
// scales and shifts each position of a group (gamma, beta).
//
// Axes (bits: 1 channel, 2 width, 4 height): 1 each pixel's C values, 3 each
// row's W*C values, 7 each image's H*W*C values (contiguous groups); 2 the
// W values of each (row, channel), 4 the H values of each (column, channel)
// (strided groups); any other value computes nothing.  The weight data,
// through the store's decoder, holds 2K + 2 float32 values: one unused,
// epsilon, then gamma and beta (K each, only with affine).
//
// The plain routines sum in a fixed order (blocks of eight in two four-lane
// accumulators for contiguous groups of eight or more, even and odd rows
// apart for height groups) and divide exactly.  The lane routines for
// width and height groups take 4 or 16 channels at once, sum each lane in
// plain order and replace the division by the reciprocal estimate refined
// twice, so their results can differ in the last bits.
//
// Float only: other gamma, beta or output element types are refused in
// SetParam, other input types at Forward (2), and so is a reshape after
// which gamma and beta no longer fit the groups.
#include <cstdint>
#include <memory>
#include <string>

#include "inference/core/Blob.h"
#include "inference/core/Layer.h"

namespace brevalto {

class MemStore;

class LayerNorm : public Layer {
public:
    LayerNorm();
    ~LayerNorm() override;

    int ParseConfig(const std::string& line) override;
    int SetParam(const signed char* weights, int& offset, std::shared_ptr<MemStore>& store);
    int Reshape(std::shared_ptr<MemStore>& store) override;
    int Forward() override;
    int LayerOutputByteNum() override;
    void SetOutputMem(void* mem) override;
    void VerifyParameter() override;

    void forward_float_W();
    void forward_float_H();
    void forward_float_HWC();
    void forward_float_optimize_W_n16x();
    void forward_float_optimize_H_n16x();
    void forward_float_optimize_W_n4x();
    void forward_float_optimize_H_n4x();

    std::string bottom_blob_name_;
    std::string top_blob_name_;
    Blob* bottom_blob_ = nullptr;
    std::unique_ptr<Blob> top_blob_;
    std::unique_ptr<Blob> gamma_blob_;
    std::unique_ptr<Blob> beta_blob_;
    float eps_ = 0.0f;
    int32_t top_type_ = 4;
    int32_t top_fl_ = 0;
    bool affine_ = true;
    int32_t gamma_type_ = 4, gamma_fl_ = 0;
    int32_t beta_type_ = 4, beta_fl_ = 0;
    int32_t axes_ = 2;
    int32_t bottom_num_ = 1, bottom_height_ = 1, bottom_width_ = 1, bottom_channel_ = 1, bottom_dims_ = 4;
    int32_t outer_ = 1, inner_ = 1;
    float* gamma_data_ = nullptr;
    float* beta_data_ = nullptr;

    // The routine the last Forward ran (null when none); for tests and traces.
    const char* last_path_ = nullptr;

private:
    // The gamma and beta count the groups of the current shape need.
    int64_t NeededParams() const;
    // Lane routine over groups of L values at stride `stride` whose lanes
    // are the C channels; `groups` group starts per image at `group_step`.
    void LaneRoutine(int64_t groups, int64_t group_step, int64_t length, int64_t stride);
};

namespace kernels {
// One strided group per channel lane: lanes channels starting at x, L values
// each `stride` floats apart; the estimate-refined normalisation of the lane
// routines.  gamma / beta: per position (null without affine).
void LayerNormLanesPortable(const float* x, float* y, int lanes, int64_t length, int64_t stride, float eps,
                            const float* gamma, const float* beta);
void LayerNormLanesAvx2(const float* x, float* y, int lanes, int64_t length, int64_t stride, float eps,
                        const float* gamma, const float* beta);
void LayerNormLanes(const float* x, float* y, int lanes, int64_t length, int64_t stride, float eps,
                    const float* gamma, const float* beta);
}  // namespace kernels

}  // namespace brevalto
