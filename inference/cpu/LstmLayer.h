#pragma once
// "LSTM <name> <H> <use bias> <activation> <gate activation> <bidirectional>
// <8 numbers: the third the output type, the fourth its fraction length>
// <bottom> <top>": a float LSTM over the rows of its input (n items of T
// steps of I values; width 1), optionally with a backward direction.
//
// Gate order in every 4H block: input i, forget f, candidate g, output o.
// Weights (float32, through the store's decoder): input weights 4H x I,
// [backward input weights], recurrent 4H x H, [backward recurrent], bias 4H,
// [backward bias].  The gate function (sigmoid or hard sigmoid) runs on i, f
// and o separately; the candidate and the cell output take tanh (or ReLU).
//
// State: item 0's forward direction starts from the state the last pass
// left and leaves its final h and c for the next pass; every later item and
// every backward direction start from zero.  Reset clears the state.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "inference/core/Blob.h"
#include "inference/core/Layer.h"
#include "inference/cpu/RecurrentKernels.h"

namespace brevalto {

class MemStore;

class LstmLayer : public Layer {
public:
    LstmLayer();
    ~LstmLayer() override;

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
    int32_t hidden_activation_ = 0;
    bool use_bias_ = false;
    std::unique_ptr<Blob> weight_i_blob_;
    std::unique_ptr<Blob> weight_h_blob_;
    std::unique_ptr<Blob> bias_i_blob_;
    std::unique_ptr<Blob> status_blob_;
    std::unique_ptr<Blob> weight_i_backward_blob_;
    std::unique_ptr<Blob> weight_h_backward_blob_;
    std::unique_ptr<Blob> bias_i_backward_blob_;
    int32_t top_type_ = 0;
    int32_t top_fl_ = 0;
    bool bidirectional_ = false;
    std::string bottom_blob_name_;
    std::string top_blob_name_;
    Blob* bottom_blob_ = nullptr;
    std::unique_ptr<Blob> top_blob_;
    std::vector<float> gates_;

private:
    // One direction of one item over its T rows; h and c are 2H floats.
    void RunDirection(const float* x, int32_t steps, bool backward, float* hc, float* out, int32_t out_stride);

    RecurrentActivationFn gate_func_ = nullptr;
    RecurrentActivationFn cell_func_ = nullptr;
    std::vector<float> zero_state_;  // h and c of the items and directions that start from zero
};

}  // namespace brevalto
