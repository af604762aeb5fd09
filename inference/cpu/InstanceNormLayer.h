#pragma once
// "InstanceNorm <name> <eps exponent> <affine> <relu> <gamma type> <fl>
// <beta type> <fl> <top type> <top fl> <bottom> <top> [in place]":
// per-channel normalisation of the first image with statistics taken afresh
// from the data at every pass, an optional per-channel gamma and beta (read
// raw, N * C float32 values each, only the first C used) and ReLU.
//
// Statistics and results are float32: fixed-point input is scaled by
// 2^-fl exactly on the way in; fixed-point results are scaled by 2^top_fl,
// truncated toward zero and saturated (int8 -128..127, int16 -2047..2047).
// Sums run pixel by pixel per channel (A += v, B = fma(v, v, B)); the mean
// and the mean of squares divide by P; inv = 1 / sqrt((B + eps) - A*A) with
// the product subtraction fused; with gamma and beta the scale gamma*inv
// and the shift beta - scale*mean (fused) give y = fma(scale, v, shift),
// without them y = (v - mean) * inv.
//
// The path follows the element type and the channel count.  The float
// paths for C = 8k and 16k keep the general order; the one for C = 32 sums
// the two halves of the pixels apart and adds them, and runs its affine
// output pass on the network's worker threads.  The int8 path for C = 16
// takes its statistics on the stored integers (the epsilon is then one of
// the stored scale); the other int8 paths give the general results, whose
// integer sums are exact in float.
//
// In place by default: the output is the input's memory, re-pointed at
// every pass.  An output element type other than the input's is refused at
// Forward (2), as are channel counts other than the one the parameters and
// buffers were made for.
#include <cstdint>
#include <memory>
#include <string>

#include "inference/core/Blob.h"
#include "inference/core/Layer.h"

namespace brevalto {

class MemStore;

class InstanceNormLayer : public Layer {
public:
    InstanceNormLayer();
    ~InstanceNormLayer() override;

    int ParseConfig(const std::string& line) override;
    int SetParam(const signed char* weights, int& offset, std::shared_ptr<MemStore>& store);
    int Reshape(std::shared_ptr<MemStore>& store) override;
    int Forward() override;
    int LayerOutputByteNum() override;
    void SetOutputMem(void* mem) override;
    void VerifyParameter() override;
    bool inPlace() override;

    void forward_float();
    void forward_int16();
    void forward_int8();
    void forward_float_optimize_n8x();
    void forward_float_optimize_n16();
    void forward_float_optimize_n16x();
    void forward_float_optimize_n32();
    void forward_int8_optimize_n8();
    void forward_int8_optimize_n8x();
    void forward_int8_optimize_n16();
    void forward_int8_optimize_n16x();
    void forward_int8_optimize_n32();

    std::string bottom_blob_name_;
    std::string top_blob_name_;
    Blob* bottom_blob_ = nullptr;
    std::unique_ptr<Blob> gamma_blob_;
    std::unique_ptr<Blob> beta_blob_;
    std::unique_ptr<Blob> top_blob_;
    float eps_ = 0.0f;
    int32_t eps_exp_ = 0;
    int32_t affine_ = 0;
    int32_t relu_ = 0;
    int32_t gamma_type_ = 0, gamma_fl_ = 0;
    int32_t beta_type_ = 0, beta_fl_ = 0;
    int32_t top_fl_ = 0;
    int32_t top_type_ = 0;
    int32_t in_place_ = 1;
    float* mean_buf_ = nullptr;
    float* inv_buf_ = nullptr;
    float* sum2_buf_ = nullptr;
    float* sqsum2_buf_ = nullptr;

    // The routine the last Forward ran (null when none); for tests and traces.
    const char* last_path_ = nullptr;

private:
    // Per-channel sums of pixels [from, to) into a and b, v = q * scale.
    template <class T>
    void Accumulate(const T* q, int64_t from, int64_t to, float scale, float* a, float* b) const;
    // Means, inverse deviations and, with affine, scales and shifts.
    void Finish(int64_t pixels);
    // Writes every pixel from the statistics; v = q * scale.
    template <class T>
    void Output(const T* q, T* out, float scale) const;
    template <class T>
    void FixedPoint(bool stored_integers);

    int32_t channels_ = 0;  // of the parameters and buffers
};

}  // namespace brevalto
