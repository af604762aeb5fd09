#pragma once
// The parts of a TFLite model file the converter reads: the first subgraph's
// tensors, inputs, outputs and operators, the buffers, the operator codes
// (built-in codes and custom names) and the options of the operators it
// maps.  Field slots follow the order of the format's public schema
// (schema.fbs); only the tables listed in TfliteModel.cpp are read.
//
// Reading checks the whole structure before anything is used: every index
// (operator code, tensor, buffer) is in range and every constant tensor's
// data has exactly the bytes its shape and type need.  A failure answers
// false with one message naming what is wrong.
#include <cstdint>
#include <string>
#include <vector>

namespace nnconvert {

// Built-in operator codes used by name in the converter.
enum TfliteOp : int32_t {
    kOpAdd = 0,
    kOpAveragePool2D = 1,
    kOpConcatenation = 2,
    kOpConv2D = 3,
    kOpDepthwiseConv2D = 4,
    kOpDequantize = 6,
    kOpLogistic = 14,
    kOpMaxPool2D = 17,
    kOpMul = 18,
    kOpRelu = 19,
    kOpRelu6 = 21,
    kOpReshape = 22,
    kOpResizeBilinear = 23,
    kOpTanh = 28,
    kOpCustom = 32,
    kOpPad = 34,
    kOpPadV2 = 60,
    kOpPrelu = 54,
    kOpTransposeConv = 67,
    kOpHardSwish = 117,
};

// Tensor element types.
enum TfliteType : int8_t {
    kTypeFloat32 = 0,
    kTypeFloat16 = 1,
    kTypeInt32 = 2,
    kTypeUInt8 = 3,
    kTypeInt64 = 4,
    kTypeString = 5,
    kTypeBool = 6,
    kTypeInt16 = 7,
    kTypeComplex64 = 8,
    kTypeInt8 = 9,
    kTypeFloat64 = 10,
};

// Padding and fused activations of the options tables.
enum TflitePadding : int8_t { kPaddingSame = 0, kPaddingValid = 1 };
enum TfliteActivation : int8_t {
    kActNone = 0,
    kActRelu = 1,
    kActReluN1To1 = 2,
    kActRelu6 = 3,
    kActTanh = 4,
    kActSignBit = 5,
};

// Bytes of one element, 0 for types without a fixed width.
int TfliteTypeWidth(int8_t type);
const char* TfliteTypeName(int8_t type);
// "CONV_2D" and the like; "code N" for codes without a name here.
std::string TfliteOpName(int32_t code);

struct TfliteTensor {
    std::vector<int32_t> shape;
    int8_t type = kTypeFloat32;
    uint32_t buffer = 0;
    std::string name;
    // Constant data (points into the model's bytes), null when the tensor is
    // computed at run time.
    const uint8_t* data = nullptr;
    uint64_t dataSize = 0;

    int64_t elementCount() const;  // -1 for a negative dimension
};

// The options of the mapped operators, read according to the options type
// the operator names; fields that an operator's table lacks keep their
// defaults.
struct TfliteOptions {
    uint8_t type = 0;  // the builtin_options union's type
    int8_t padding = kPaddingSame;
    int32_t strideW = 1, strideH = 1;
    int32_t dilationW = 1, dilationH = 1;
    int32_t depthMultiplier = 1;
    int32_t filterW = 1, filterH = 1;
    int8_t activation = kActNone;
    int32_t axis = 0;
    bool alignCorners = false;
    bool halfPixelCenters = false;
    std::vector<int32_t> newShape;
};

struct TfliteOperator {
    uint32_t opcodeIndex = 0;
    int32_t code = 0;        // built-in code
    std::string customName;  // for code kOpCustom
    int32_t version = 1;
    std::vector<int32_t> inputs;  // -1: an optional input left out
    std::vector<int32_t> outputs;
    TfliteOptions options;
    std::vector<uint8_t> customOptions;
};

struct TfliteModel {
    TfliteModel() = default;
    // Constant tensors point into bytes: a copy would leave them pointing
    // into the original.
    TfliteModel(const TfliteModel&) = delete;
    TfliteModel& operator=(const TfliteModel&) = delete;
    TfliteModel(TfliteModel&&) = default;
    TfliteModel& operator=(TfliteModel&&) = default;

    uint32_t version = 0;
    std::vector<TfliteTensor> tensors;
    std::vector<int32_t> inputs;
    std::vector<int32_t> outputs;
    std::vector<TfliteOperator> operators;
    std::vector<uint8_t> bytes;  // the file; constant tensors point into it
};

// Reads the model from bytes (moved into the model).
bool ReadTfliteModel(std::vector<uint8_t> bytes, TfliteModel& model, std::string& error);
bool ReadTfliteFile(const std::string& path, TfliteModel& model, std::string& error);

}  // namespace nnconvert
