#include "tools/nnconvert/TfliteModel.h"

#include <fstream>
#include <iterator>
#include <utility>

#include "tools/nnconvert/FlatBufferReader.h"

namespace nnconvert {

namespace {

// Field slots, in the schema's declaration order.  A union takes two slots:
// its type byte, then its value.
namespace model_slot { enum { kVersion = 0, kOperatorCodes = 1, kSubgraphs = 2, kDescription = 3, kBuffers = 4 }; }
namespace code_slot { enum { kDeprecatedBuiltin = 0, kCustomCode = 1, kVersion = 2, kBuiltin = 3 }; }
namespace subgraph_slot { enum { kTensors = 0, kInputs = 1, kOutputs = 2, kOperators = 3 }; }
namespace tensor_slot { enum { kShape = 0, kType = 1, kBuffer = 2, kName = 3 }; }
namespace buffer_slot { enum { kData = 0, kOffset = 1, kSize = 2 }; }
namespace operator_slot {
enum { kOpcodeIndex = 0, kInputs = 1, kOutputs = 2, kOptionsType = 3, kOptions = 4, kCustomOptions = 5 };
}

// builtin_options union types of the mapped operators.
enum OptionsType : uint8_t {
    kOptConv2D = 1,
    kOptDepthwiseConv2D = 2,
    kOptPool2D = 5,
    kOptConcatenation = 10,
    kOptAdd = 11,
    kOptResizeBilinear = 15,
    kOptReshape = 17,
    kOptMul = 21,
    kOptPad = 22,
    kOptTransposeConv = 49,
};

// The options type an operator may carry (0: any; such operators' options are not read).
uint8_t ExpectedOptions(int32_t code) {
    switch (code) {
        case kOpConv2D: return kOptConv2D;
        case kOpDepthwiseConv2D: return kOptDepthwiseConv2D;
        case kOpAveragePool2D:
        case kOpMaxPool2D: return kOptPool2D;
        case kOpConcatenation: return kOptConcatenation;
        case kOpAdd: return kOptAdd;
        case kOpResizeBilinear: return kOptResizeBilinear;
        case kOpReshape: return kOptReshape;
        case kOpMul: return kOptMul;
        case kOpPad: return kOptPad;
        case kOpTransposeConv: return kOptTransposeConv;
        default: return 0;
    }
}

bool ReadIntVector(FlatBufferReader& r, const FlatTable& t, int slot, std::vector<int32_t>& out) {
    FlatVector v;
    if (!r.vector(t, slot, 4, v)) return false;
    out.clear();
    out.reserve(v.length);
    for (uint32_t i = 0; i < v.length; ++i) out.push_back(r.i32At(v, i));
    return true;
}

bool ReadBool(FlatBufferReader& r, const FlatTable& t, int slot, bool& out) {
    uint8_t v;
    if (!r.u8(t, slot, v, 0)) return false;
    out = v != 0;
    return true;
}

// Reads the options table o of type `type` into out.
bool ReadOptions(FlatBufferReader& r, const FlatTable& o, uint8_t type, TfliteOptions& out) {
    switch (type) {
        case kOptConv2D:
            return r.i8(o, 0, out.padding) && r.i32(o, 1, out.strideW, 1) && r.i32(o, 2, out.strideH, 1) &&
                   r.i8(o, 3, out.activation) && r.i32(o, 4, out.dilationW, 1) && r.i32(o, 5, out.dilationH, 1);
        case kOptDepthwiseConv2D:
            return r.i8(o, 0, out.padding) && r.i32(o, 1, out.strideW, 1) && r.i32(o, 2, out.strideH, 1) &&
                   r.i32(o, 3, out.depthMultiplier, 1) && r.i8(o, 4, out.activation) &&
                   r.i32(o, 5, out.dilationW, 1) && r.i32(o, 6, out.dilationH, 1);
        case kOptPool2D:
            return r.i8(o, 0, out.padding) && r.i32(o, 1, out.strideW, 1) && r.i32(o, 2, out.strideH, 1) &&
                   r.i32(o, 3, out.filterW, 1) && r.i32(o, 4, out.filterH, 1) && r.i8(o, 5, out.activation);
        case kOptConcatenation: return r.i32(o, 0, out.axis) && r.i8(o, 1, out.activation);
        case kOptAdd:
        case kOptMul: return r.i8(o, 0, out.activation);
        case kOptResizeBilinear:
            return ReadBool(r, o, 2, out.alignCorners) && ReadBool(r, o, 3, out.halfPixelCenters);
        case kOptReshape: return ReadIntVector(r, o, 0, out.newShape);
        case kOptTransposeConv:
            return r.i8(o, 0, out.padding) && r.i32(o, 1, out.strideW, 1) && r.i32(o, 2, out.strideH, 1) &&
                   r.i8(o, 3, out.activation);
        default: return true;  // PadOptions and the like carry nothing read here
    }
}

std::string ShapeText(const std::vector<int32_t>& shape) {
    std::string s = "[";
    for (size_t i = 0; i < shape.size(); ++i) s += (i ? ", " : "") + std::to_string(shape[i]);
    return s + "]";
}

struct Reading {
    FlatBufferReader& r;
    TfliteModel& model;
    std::vector<int32_t> codes;
    std::vector<std::string> customNames;
    std::vector<int32_t> codeVersions;

    bool fail(const std::string& m) { return r.fail(m); }

    bool readCodes(const FlatTable& root) {
        FlatVector v;
        if (!r.vector(root, model_slot::kOperatorCodes, 4, v)) return false;
        for (uint32_t i = 0; i < v.length; ++i) {
            FlatTable c;
            int8_t deprecated = 0;
            int32_t builtin = 0, version = 1;
            std::string custom;
            bool present = false;
            if (!r.tableAt(v, i, c) || !r.i8(c, code_slot::kDeprecatedBuiltin, deprecated) ||
                !r.string(c, code_slot::kCustomCode, custom, present) || !r.i32(c, code_slot::kVersion, version, 1) ||
                !r.i32(c, code_slot::kBuiltin, builtin))
                return false;
            // Older files keep codes below 127 in the byte field only.
            codes.push_back(builtin > deprecated ? builtin : deprecated);
            customNames.push_back(custom);
            codeVersions.push_back(version);
        }
        return true;
    }

    bool readBuffers(const FlatTable& root, std::vector<std::pair<const uint8_t*, uint64_t>>& buffers) {
        FlatVector v;
        if (!r.vector(root, model_slot::kBuffers, 4, v)) return false;
        for (uint32_t i = 0; i < v.length; ++i) {
            FlatTable b;
            FlatVector data;
            uint64_t offset = 0, size = 0;
            if (!r.tableAt(v, i, b) || !r.vector(b, buffer_slot::kData, 1, data) ||
                !r.u64(b, buffer_slot::kOffset, offset) || !r.u64(b, buffer_slot::kSize, size))
                return false;
            if (data.present && data.length) {
                buffers.emplace_back(r.bytes(data), data.length);
            } else if (offset > 1) {
                // Large models keep their data after the flat buffer.
                if (!r.inside(offset, size))
                    return fail("buffer " + std::to_string(i) + " (" + std::to_string(size) + " bytes at " +
                                std::to_string(offset) + ") lies past the end of the file");
                buffers.emplace_back(model.bytes.data() + offset, size);
            } else {
                buffers.emplace_back(nullptr, 0);
            }
        }
        return true;
    }

    bool readTensors(const FlatTable& sg, const std::vector<std::pair<const uint8_t*, uint64_t>>& buffers) {
        FlatVector v;
        if (!r.vector(sg, subgraph_slot::kTensors, 4, v)) return false;
        for (uint32_t i = 0; i < v.length; ++i) {
            FlatTable t;
            TfliteTensor tensor;
            bool present = false;
            if (!r.tableAt(v, i, t) || !ReadIntVector(r, t, tensor_slot::kShape, tensor.shape) ||
                !r.i8(t, tensor_slot::kType, tensor.type) || !r.u32(t, tensor_slot::kBuffer, tensor.buffer) ||
                !r.string(t, tensor_slot::kName, tensor.name, present))
                return false;
            const std::string label = "tensor " + std::to_string(i) + " (" + tensor.name + ")";
            if (tensor.buffer >= buffers.size())
                return fail(label + " names buffer " + std::to_string(tensor.buffer) + " of " +
                            std::to_string(buffers.size()));
            tensor.data = buffers[tensor.buffer].first;
            tensor.dataSize = buffers[tensor.buffer].second;
            if (tensor.dataSize) {
                const int width = TfliteTypeWidth(tensor.type);
                const int64_t count = tensor.elementCount();
                if (count < 0) return fail(label + " has constant data but a negative dimension");
                if (width && static_cast<uint64_t>(count) * width != tensor.dataSize)
                    return fail(label + ": shape " + ShapeText(tensor.shape) + " of " + TfliteTypeName(tensor.type) +
                                " needs " + std::to_string(count * width) + " bytes, its buffer holds " +
                                std::to_string(tensor.dataSize));
            }
            model.tensors.push_back(std::move(tensor));
        }
        return true;
    }

    bool checkIndices(const std::vector<int32_t>& list, bool optional, const std::string& what) {
        for (int32_t k : list) {
            if (optional && k == -1) continue;
            if (k < 0 || static_cast<size_t>(k) >= model.tensors.size())
                return fail(what + " names tensor " + std::to_string(k) + " of " +
                            std::to_string(model.tensors.size()));
        }
        return true;
    }

    bool readOperators(const FlatTable& sg) {
        FlatVector v;
        if (!r.vector(sg, subgraph_slot::kOperators, 4, v)) return false;
        for (uint32_t i = 0; i < v.length; ++i) {
            FlatTable o;
            TfliteOperator op;
            uint8_t optionsType = 0;
            FlatVector custom;
            if (!r.tableAt(v, i, o) || !r.u32(o, operator_slot::kOpcodeIndex, op.opcodeIndex) ||
                !ReadIntVector(r, o, operator_slot::kInputs, op.inputs) ||
                !ReadIntVector(r, o, operator_slot::kOutputs, op.outputs) ||
                !r.u8(o, operator_slot::kOptionsType, optionsType) ||
                !r.vector(o, operator_slot::kCustomOptions, 1, custom))
                return false;
            const std::string label = "operator " + std::to_string(i);
            if (op.opcodeIndex >= codes.size())
                return fail(label + " names operator code " + std::to_string(op.opcodeIndex) + " of " +
                            std::to_string(codes.size()));
            op.code = codes[op.opcodeIndex];
            op.customName = customNames[op.opcodeIndex];
            op.version = codeVersions[op.opcodeIndex];
            if (!checkIndices(op.inputs, true, label + " (" + TfliteOpName(op.code) + ") input") ||
                !checkIndices(op.outputs, false, label + " (" + TfliteOpName(op.code) + ") output"))
                return false;
            const uint8_t expected = ExpectedOptions(op.code);
            if (optionsType != 0 && expected != 0) {
                if (optionsType != expected)
                    return fail(label + " (" + TfliteOpName(op.code) + ") carries options of type " +
                                std::to_string(optionsType) + ", not " + std::to_string(expected));
                FlatTable options;
                if (!r.table(o, operator_slot::kOptions, options)) return false;
                op.options.type = optionsType;
                if (options.valid && !ReadOptions(r, options, optionsType, op.options)) return false;
            }
            if (custom.present) op.customOptions.assign(r.bytes(custom), r.bytes(custom) + custom.length);
            model.operators.push_back(std::move(op));
        }
        return true;
    }
};

}  // namespace

int TfliteTypeWidth(int8_t type) {
    switch (type) {
        case kTypeFloat32:
        case kTypeInt32: return 4;
        case kTypeFloat16:
        case kTypeInt16: return 2;
        case kTypeUInt8:
        case kTypeBool:
        case kTypeInt8: return 1;
        case kTypeInt64:
        case kTypeComplex64:
        case kTypeFloat64: return 8;
        default: return 0;
    }
}

const char* TfliteTypeName(int8_t type) {
    static const char* const kNames[] = {"FLOAT32", "FLOAT16", "INT32", "UINT8",     "INT64", "STRING",
                                         "BOOL",    "INT16",   "COMPLEX64", "INT8", "FLOAT64"};
    return (type >= 0 && type <= kTypeFloat64) ? kNames[type] : "an unknown type";
}

std::string TfliteOpName(int32_t code) {
    switch (code) {
        case kOpAdd: return "ADD";
        case kOpAveragePool2D: return "AVERAGE_POOL_2D";
        case kOpConcatenation: return "CONCATENATION";
        case kOpConv2D: return "CONV_2D";
        case kOpDepthwiseConv2D: return "DEPTHWISE_CONV_2D";
        case kOpDequantize: return "DEQUANTIZE";
        case 9: return "FULLY_CONNECTED";
        case kOpLogistic: return "LOGISTIC";
        case kOpMaxPool2D: return "MAX_POOL_2D";
        case kOpMul: return "MUL";
        case kOpRelu: return "RELU";
        case kOpRelu6: return "RELU6";
        case kOpReshape: return "RESHAPE";
        case kOpResizeBilinear: return "RESIZE_BILINEAR";
        case 25: return "SOFTMAX";
        case kOpTanh: return "TANH";
        case kOpCustom: return "CUSTOM";
        case kOpPad: return "PAD";
        case 39: return "TRANSPOSE";
        case 40: return "MEAN";
        case 41: return "SUB";
        case 42: return "DIV";
        case kOpPrelu: return "PRELU";
        case kOpPadV2: return "PADV2";
        case kOpTransposeConv: return "TRANSPOSE_CONV";
        case 97: return "RESIZE_NEAREST_NEIGHBOR";
        case 114: return "QUANTIZE";
        case kOpHardSwish: return "HARD_SWISH";
        default: return "code " + std::to_string(code);
    }
}

int64_t TfliteTensor::elementCount() const {
    // Saturates beyond any file's size, so such a count never equals a buffer's.
    const int64_t cap = int64_t{1} << 40;
    int64_t n = 1;
    bool empty = false;
    for (int32_t d : shape) {
        if (d < 0) return -1;
        if (d == 0) empty = true;
        else n = n > cap / d ? cap : n * d;
    }
    return empty ? 0 : n;
}

bool ReadTfliteModel(std::vector<uint8_t> bytes, TfliteModel& model, std::string& error) {
    model = TfliteModel();
    model.bytes = std::move(bytes);
    FlatBufferReader r(model.bytes.data(), model.bytes.size());
    Reading reading{r, model, {}, {}, {}};
    FlatTable root, sg;
    FlatVector subgraphs;
    std::vector<std::pair<const uint8_t*, uint64_t>> buffers;
    bool ok = r.root(root);
    if (ok && r.identifier() != "TFL3") ok = r.fail("not a TFLite file (identifier \"" + r.identifier() + "\")");
    ok = ok && r.u32(root, model_slot::kVersion, model.version) && reading.readCodes(root) &&
         reading.readBuffers(root, buffers) && r.vector(root, model_slot::kSubgraphs, 4, subgraphs);
    if (ok && subgraphs.length == 0) ok = r.fail("the model has no subgraph");
    // The first subgraph is the model's main graph.
    ok = ok && r.tableAt(subgraphs, 0, sg) && reading.readTensors(sg, buffers) &&
         ReadIntVector(r, sg, subgraph_slot::kInputs, model.inputs) &&
         ReadIntVector(r, sg, subgraph_slot::kOutputs, model.outputs) &&
         reading.checkIndices(model.inputs, false, "the graph's input list") &&
         reading.checkIndices(model.outputs, false, "the graph's output list") && reading.readOperators(sg);
    if (!ok) {
        error = r.error().empty() ? "malformed TFLite file" : r.error();
        TfliteModel empty;
        model = std::move(empty);
        return false;
    }
    return true;
}

bool ReadTfliteFile(const std::string& path, TfliteModel& model, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open " + path;
        return false;
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        error = "cannot read " + path;
        return false;
    }
    return ReadTfliteModel(std::move(bytes), model, error);
}

}  // namespace nnconvert
