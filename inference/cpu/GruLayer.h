#pragma once
// "GRU <name> <H> <reset after> <use bias> <activation> <gate activation>
// <8 numbers: the third the output type, the fourth its fraction length>
// <bottom> <top>": a float GRU over the rows of its input, one direction.
//
// Weights (float32, through the store's decoder): the gate kernel, 2H rows
// of I input then H recurrent weights (reset gate r, then update gate z);
// the candidate kernel, H x (I + H) -- H rows of [input, recurrent] weights,
// or with reset-after an H x I input matrix followed by an H x H recurrent
// one; the gate bias 2H, the candidate bias H, with reset-after the hidden
// bias H.  Without reset-after the reset gate scales the state before the
// candidate's product; with it, the candidate's recurrent product.
//
// Every item keeps its own state across passes; Reset clears all of them.
// The states are sized by the input's item count at each Reshape (items
// already there keep theirs, new ones start from zero).
#include <cstdint>
#include <memory>
#include <string>

#include "inference/core/Blob.h"
#include "inference/core/Layer.h"
#include "inference/cpu/RecurrentKernels.h"

namespace brevalto {

class MemStore;

class GruLayer : public Layer {
public:
    GruLayer();
    ~GruLayer() override;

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
    bool reset_after_ = false;
    std::unique_ptr<Blob> gate_kernel_blob_;
    std::unique_ptr<Blob> candidate_kernel_blob_;
    std::unique_ptr<Blob> gate_bias_blob_;
    std::unique_ptr<Blob> candidate_bias_blob_;
    std::unique_ptr<Blob> hidden_bias_blob_;
    std::unique_ptr<Blob> status_blob_;
    std::unique_ptr<Blob> concat_blob_;
    std::unique_ptr<Blob> rz_blob_;
    std::unique_ptr<Blob> n_blob_;
    int32_t top_type_ = 0;
    int32_t top_fl_ = 0;
    std::string bottom_blob_name_;
    std::string top_blob_name_;
    Blob* bottom_blob_ = nullptr;
    std::unique_ptr<Blob> top_blob_;

private:
    void Step(const float* x, float* h);
};

}  // namespace brevalto
