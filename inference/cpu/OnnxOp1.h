#pragma once
// One ONNX-style operator applied to one input blob.
//
// Line: "OnnxOp1 <name> <op> <bottom> <top> <top_type> <fl_out> <op items>",
// the operator's items being:
//   Reshape        n h w c [one-digit rank]
//   DynReshape     <shape blob>          Tile  <repeats blob>
//   Crop           4 starts, 4 ends, 4 steps (Num, Height, Width, Channel)
//   DynCrop        <starts> <ends> <axes> [<steps>]
//   MulAddConst    n h w c has_scale has_bias
//   ArgMax/ArgMin  axis keepdims select_last_index
//   Hardmax/Softmax/LogSoftmax  axis
//   ReduceMean/ReduceSum        k, k axes, [one-digit keepdims]
// A number missing at the end of the line reads as 0; an optional digit is
// taken only from a one-character digit token.
//
// Design rules:
//  - Axes are ONNX axes: 0 Num, 1 Channel, 2 Height, 3 Width.
//  - Integer elements are plain integers: no fraction length takes part, and
//    a real result is truncated toward zero to 32 bits (saturating, NaN 0)
//    and keeps its low 8 or 16 bits.
//  - Only Cast converts element types; every other operator writes the
//    input's type.
//  - A layer fed by a blob of usage 1, and every Shape layer, computes its
//    output inside Reshape (shape inference) and is left out of the forward
//    pass.
//  - Lines that cannot work fail SetParam with 2; shapes that cannot be
//    computed are refused by Reshape (TensorLayer's rule).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "inference/core/Blob.h"
#include "inference/cpu/TensorLayer.h"

namespace brevalto {

class MemStore;

class OnnxOp1 : public TensorLayer {
public:
    OnnxOp1();
    ~OnnxOp1() override;

    int ParseConfig(const std::string& line) override;
    int SetParam(const signed char* weights, int& consumed, std::shared_ptr<MemStore>& store);
    template <class In, class Out>
    int RouteFunc();
    int Reshape(std::shared_ptr<MemStore>& store) override;
    int Forward() override;
    int LayerOutputByteNum() override;
    void SetOutputMem(void* mem) override;

    // Forward routines, one instance per element type (Cast per type pair).
    template <class T> int Forward_Abs();
    template <class In, class Out> int Forward_Cast();
    template <class T> int Forward_Ceil();
    template <class T> int Forward_Floor();
    template <class T> int Forward_Elu();
    template <class T> int Forward_Exp();
    template <class T> int Forward_Clip();
    template <class T> int Forward_Log();
    template <class T> int Forward_Neg();
    template <class T> int Forward_Sqrt();
    template <class T> int Forward_Relu();
    template <class T> int Forward_Selu();
    template <class T> int Forward_LeakyRelu();
    template <class T> int Forward_Erf();
    template <class T> int Forward_Softplus();
    template <class T> int Forward_Softsign();
    template <class T> int Forward_HardSigmoid();
    template <class T> int Forward_ReshapeOnnx();
    template <class T> int Forward_Crop();
    template <class T> int Forward_Tile();
    template <class T> int Forward_ArgMax();
    template <class T> int Forward_ArgMin();
    template <class T> int Forward_Hardmax();
    template <class T> int Forward_Softmax();
    template <class T> int Forward_LogSoftmax();
    template <class T> int Forward_MulAddConst();
    template <class T> int Forward_ReduceMean();
    template <class T> int Forward_ReduceSum();
    template <class T> int Forward_Shape();

    std::string bottom_blob_name_;
    std::string top_blob_name_;
    std::string shape_blob_name_;
    std::string starts_blob_name_, ends_blob_name_, axes_blob_name_, steps_blob_name_;
    Blob* starts_blob_ = nullptr;
    Blob* ends_blob_ = nullptr;
    Blob* steps_blob_ = nullptr;
    Blob* axes_blob_ = nullptr;
    Blob* shape_blob_ = nullptr;
    std::vector<int32_t> starts_, ends_, steps_, crop_axes_;
    std::vector<std::vector<int32_t>> crop_params_;
    std::string op_name_;
    Blob* bottom_blob_ = nullptr;
    std::unique_ptr<Blob> top_blob_;
    std::shared_ptr<Blob> scale_blob_;
    std::shared_ptr<Blob> bias_blob_;
    int32_t fl_layer_out_ = 0;
    int32_t top_type_ = 4;
    int32_t dim_n_ = 0, dim_h_ = 0, dim_w_ = 0, dim_c_ = 0;
    float alpha_ = 0.0f;
    float beta_ = 0.0f;
    float gamma_ = 0.0f;
    int32_t axis_ = 3;
    int32_t reshape_ndim_ = 4;
    int32_t keepdims_ = 1;
    int32_t has_scale_ = 1;
    int32_t has_bias_ = 1;
    int32_t select_last_index_ = 0;
    std::vector<int32_t> axes_;
    std::function<int()> forward_func_;

private:
    // Output extents of the operator (Num, Height, Width, Channel) and rank;
    // null, or the condition that refuses the shapes.
    const char* OutputShape(int64_t& n, int64_t& h, int64_t& w, int64_t& c, int32_t& rank);
    const char* ReshapeRule(int64_t& n, int64_t& h, int64_t& w, int64_t& c, int32_t& rank);
    const char* CropRule(int64_t& n, int64_t& h, int64_t& w, int64_t& c);
    const char* ReductionRule(int64_t& n, int64_t& h, int64_t& w, int64_t& c, int32_t& rank);
    // What the line alone forbids; null when nothing.
    const char* LineProblem() const;
    template <class T, class Fn>
    int Unary(Fn fn);
    template <class T, bool kMax>
    int ArgExtreme();
    template <class T>
    int Reduce(bool mean);

    int32_t reduction_count_ = 0;  // k as the line gave it
    bool argmax_axis_refused_ = false;
};

}  // namespace brevalto
