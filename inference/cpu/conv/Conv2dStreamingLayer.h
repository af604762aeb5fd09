#pragma once
// "Conv2DStreaming name group input_channels num_output kernel_h kernel_w
//  stride_h stride_w dilation_h dilation_w ph_begin ph_end pw_begin pw_end
//  use_bias relu weight_type weight_fl bias_type bias_fl top_type top_fl
//  bottom top": a float convolution over an input that arrives a few rows at
// a time (time along the height).
//
// Between passes the layer keeps the trailing joined rows the next output
// rows still need (the residual rows, R per batch item); a pass joins them
// in front of the new rows, computes every output row they complete and
// keeps the new trailing rows.  The top padding is ph_begin_ zero residual
// rows at the start of a stream (and again after Reset); there is no bottom
// padding.  One group: a column matrix (rows of Kp = kernel taps x channels
// rounded up to 4) times the weights packed for the float GEMM kernels (16,
// 8 or 4 columns when the output count allows, plain rows otherwise), on the
// calling thread.  Several groups: a direct loop.  Every batch item is
// computed.  The output owns its storage; its height is the pass's output
// rows, possibly 0.
//
// SetParam: 3 without the input; 2 for types other than float (weights,
// output, input, the bias when there is one), for a line whose input-channel
// count differs from the input's, and for impossible geometry; 1 when the
// weights cannot be read.
#include <cstdint>
#include <memory>
#include <string>

#include "inference/core/Blob.h"
#include "inference/cpu/TensorLayer.h"
#include "inference/cpu/conv/GemmDriver.h"

namespace brevalto {

class MemStore;

class Conv2dStreamingLayer : public TensorLayer {
public:
    Conv2dStreamingLayer();
    ~Conv2dStreamingLayer() override;

    int ParseConfig(const std::string& line) override;
    int SetParam(const signed char* data, int& consumed, std::shared_ptr<MemStore>& store);
    int buildWeight(const signed char* data, std::shared_ptr<MemStore>& store);
    int Reshape(std::shared_ptr<MemStore>& store) override;
    int Forward() override;
    void VerifyParameter() override;
    // Starts a new stream: ph_begin_ zero residual rows.
    void Reset() override;

    void im2col();
    void naive_forward();
    void update_res();
    int calc_h_res(int input_h);

    // The GEMM panel width the weights were packed for, 0 for plain rows.
    int panelWidth() const { return panel_; }

    std::string bottom_blob_name_;
    std::string top_blob_name_;
    Blob* bottom_blob_ = nullptr;
    std::unique_ptr<Blob> top_blob_;
    std::unique_ptr<Blob> res_blob_;
    std::unique_ptr<Blob> col_blob_;
    Blob* weight_blob_ = nullptr;  // owned; registered in the store
    Blob* bias_blob_ = nullptr;    // owned; registered in the store
    int32_t num_output_ = 0;
    int32_t input_channels_ = 0;
    int32_t group_ = 1;
    int32_t kernel_h_ = 0, kernel_w_ = 0;
    int32_t stride_h_ = 0, stride_w_ = 0;
    int32_t ph_begin_ = 0, pw_begin_ = 0, ph_end_ = 0, pw_end_ = 0;
    int32_t dilation_h_ = 0, dilation_w_ = 0;
    int32_t out_h_ = 0, out_w_ = 0;
    bool use_bias_ = false;
    bool relu_ = false;
    int32_t bottom_fl_ = 0, top_fl_ = 0, weight_fl_ = 0, bias_fl_ = 0;
    int32_t weight_type_ = 0, bias_type_ = 0, bottom_type_ = 0, top_type_ = 0;
    int32_t res_rows_ = 0;
    int32_t col_k_ = -1;
    GemmKernel<float, float> m_runtime;

private:
    const char* Problem() const;
    void ReleaseWeights();
    // Output rows and columns of a pass over R residual and h input rows.
    int OutRows(int h) const;
    int OutCols() const;
    // Joined row t of batch item b (residual rows, then input rows).
    const float* JoinedRow(int b, int t) const;

    int panel_ = 0;
    bool loaded_ = false;
    std::weak_ptr<MemStore> store_;
};

}  // namespace brevalto
