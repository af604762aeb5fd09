#pragma once
// "SRU <name> <H> <use bias> <projection> <activation> <gate activation>
// <weight type> <weight fl> <bias type> <bias fl> <bottom> <top>": a float
// simple recurrent unit over the rows of its input.
//
// One product turns every step of every item into k blocks of H (k = 4 with
// projection, else 3): transformed input x~, forget gate f, reset gate r
// and the highway projection.  The recurrence is elementwise:
// c = f c + (1 - f) x~, out = r act(c) + (1 - r) highway, the highway being
// the fourth block or (without projection, which needs I = H) the input row
// itself; the input is never written.  Weights (kH x I, then a kH bias with
// use bias) are float32 through the store's decoder.  Every item keeps its
// cell state across passes; Reset clears all.  The states and the per-step
// blocks are sized at every Reshape.
#include <cstdint>
#include <memory>
#include <string>

#include "inference/core/Blob.h"
#include "inference/core/Layer.h"
#include "inference/cpu/RecurrentKernels.h"

namespace brevalto {

class MemStore;

class SruLayer : public Layer {
public:
    SruLayer();
    ~SruLayer() override;

    int ParseConfig(const std::string& line) override;
    int SetParam(const signed char* weights, int& consumed, std::shared_ptr<MemStore>& store);
    int Reshape(std::shared_ptr<MemStore>& store) override;
    int Forward() override;
    int LayerOutputByteNum() override;
    void SetOutputMem(void* mem) override;
    void VerifyParameter() override;
    void Reset() override;

    int32_t input_size_ = 0;
    int32_t hidden_size_ = 0;
    int32_t activation_ = 0;
    RecurrentActivationFn activation_func_ = nullptr;
    int32_t hidden_activation_ = 0;
    bool use_bias_ = false;
    bool projection_ = false;
    std::unique_ptr<Blob> kernel_blob_;
    std::unique_ptr<Blob> bias_blob_;
    std::unique_ptr<Blob> status_blob_;
    std::unique_ptr<Blob> tmp_blob_;
    int32_t matrix_count_ = 3;
    int32_t weight_type_ = 0;
    int32_t weight_fl_ = 0;
    int32_t bias_type_ = 0;
    int32_t bias_fl_ = 0;
    std::string bottom_blob_name_;
    std::string top_blob_name_;
    Blob* bottom_blob_ = nullptr;
    std::unique_ptr<Blob> top_blob_;
};

}  // namespace brevalto
