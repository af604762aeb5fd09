#pragma once
// "BatchNormalization <name> <eps exponent> <affine> <relu> <mean type> <fl>
// <var type> <fl> <gamma type> <fl> <beta type> <fl> <top type> <top fl>
// <bottom> <top>": per-channel batch normalisation of the first image.
//
// Mean, variance and (with affine) gamma and beta are read raw from the
// weight data, N * C float32 values each (only the first C take part), and
// folded once into scale = gamma / sqrt(eps + var) and shift = beta -
// scale * mean (one rounding), so a forward pass is one fused multiply-add
// per value; the ReLU turns negatives into +0 and keeps -0.  Parameter
// element types other than 4 are refused in SetParam: the arithmetic reads
// floats.  On shape-inference input the output is computed in Reshape.
#include <cstdint>
#include <memory>
#include <string>

#include "inference/core/Blob.h"
#include "inference/core/Layer.h"

namespace brevalto {

class MemStore;

class BNLayer : public Layer {
public:
    BNLayer();
    ~BNLayer() override;

    int ParseConfig(const std::string& line) override;
    int SetParam(const signed char* weights, int& offset, std::shared_ptr<MemStore>& store);
    int Reshape(std::shared_ptr<MemStore>& store) override;
    int Forward() override;
    int LayerOutputByteNum() override;
    void SetOutputMem(void* mem) override;
    void VerifyParameter() override;

    std::string bottom_blob_name_;
    std::string top_blob_name_;
    Blob* bottom_blob_ = nullptr;
    std::unique_ptr<Blob> gamma_blob_;  // the folded scale after SetParam
    std::unique_ptr<Blob> beta_blob_;   // the folded shift after SetParam
    std::unique_ptr<Blob> top_blob_;
    std::unique_ptr<Blob> var_blob_;
    std::unique_ptr<Blob> mean_blob_;
    float eps_ = 0.0f;
    int32_t affine_ = 0;
    int32_t relu_ = 0;
    int32_t mean_type_ = 0, mean_fl_ = 0;
    int32_t var_type_ = 0, var_fl_ = 0;
    int32_t gamma_type_ = 0, gamma_fl_ = 0;
    int32_t beta_type_ = 0, beta_fl_ = 0;
    int32_t top_fl_ = 0;
    int32_t top_type_ = 0;

private:
    int32_t folded_channels_ = 0;
};

}  // namespace brevalto
