#pragma once
// One ONNX-style two-operand operator with multidirectional broadcasting.
//
// Line: "OnnxOp2 <name> <op> <bottom0> <bottom1> <top> <top_type> <fl_out>",
// op one of Sum, Pow, Sub, Div, Mul, Equal, Greater, Less, Max, Min, Mean.
//
// Design rules:
//  - Both inputs and the output share one element type (int8, int16 or
//    float).  Integers are plain integers kept to their width, except Mul,
//    which rescales a * b to fl_out and clamps (int8 -128..127, int16
//    -2047..2047).
//  - Shapes are aligned on their trailing ONNX dims; an operand smaller than
//    the output is expanded into a private blob of the output's shape on
//    every Forward.  Equal element counts pair in memory order.
//  - Two inputs of usage 1 make the layer a shape-inference layer: it
//    computes inside Reshape and is left out of the forward pass.
//  - Incompatible shapes: "<name> broadcast ERROR!", Reshape 3, and Forward
//    returns 2 until a later Reshape succeeds.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "inference/core/Blob.h"
#include "inference/cpu/TensorLayer.h"

namespace brevalto {

class MemStore;

class OnnxOp2 : public TensorLayer {
public:
    OnnxOp2();
    ~OnnxOp2() override;

    int ParseConfig(const std::string& line) override;
    int SetParam(const signed char* weights, int& consumed, std::shared_ptr<MemStore>& store);
    template <class T>
    int RouteFunc();
    int Reshape(std::shared_ptr<MemStore>& store) override;
    int Forward() override;
    int LayerOutputByteNum() override;
    void SetOutputMem(void* mem) override;

    template <class T>
    void broadcastBlob(int i);
    // The bulk of Mul; done is set to the number of leading elements written.
    template <class T>
    int Forward_Mul_Optimize(int& done);

    template <class T, class U> int Forward_Sum();
    template <class T, class U> int Forward_Pow();
    template <class T, class U> int Forward_Sub();
    template <class T, class U> int Forward_Div();
    template <class T, class U> int Forward_Mul();
    template <class T, class U> int Forward_Equal();
    template <class T, class U> int Forward_Greater();
    template <class T, class U> int Forward_Less();
    template <class T, class U> int Forward_Max();
    template <class T, class U> int Forward_Min();
    template <class T, class U> int Forward_Mean();

    int32_t need_broadcast_ = 0;
    Blob broadcast_blob0_;
    Blob broadcast_blob1_;
    std::vector<std::string> bottom_blob_names_;
    std::string top_blob_name_;
    std::string op_name_;
    std::vector<Blob*> bottom_blobs_;
    std::unique_ptr<Blob> top_blob_;
    int32_t fl_layer_out_ = 0;
    int32_t top_type_ = 4;
    std::function<int()> forward_func_;

private:
    // Applies op to every element pair of the two sources into the output.
    template <class T, class Op>
    int Elementwise(Op op);
    // The two operand sources of this Forward (expansions refreshed).
    template <class T>
    void Sources(const T*& a, const T*& b);
    Blob& Expansion(int i) { return i == 0 ? broadcast_blob0_ : broadcast_blob1_; }

    int32_t aligned_[2][4] = {{1, 1, 1, 1}, {1, 1, 1, 1}};  // per operand: N, C, H, W
    bool expand_[2] = {false, false};
};

// The two stages of the integer Mul on one product p = a * b with the shift
// s = fl_out - fl_a - fl_b: the integer bulk (tail false) and the tail.
int8_t OnnxMulStageInt8(int64_t p, int32_t s, bool tail);
int16_t OnnxMulStageInt16(int64_t p, int32_t s, bool tail);

}  // namespace brevalto
