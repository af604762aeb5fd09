#include "tools/nnconvert/TfliteConverter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <new>
#include <set>
#include <utility>

#include "inference/core/HalfFloat.h"
#include "inference/core/Thrustor.h"
#include "tools/nnconvert/TfliteModel.h"
#include "tools/nnpack/ContainerWriter.h"

namespace nnconvert {

namespace {

// Stands for the layer's own name in a line template; every layer is named
// after its output.
const char* const kTop = "\x01";

// Longest name put into a line (models often name a tensor after every
// operation fused into it); longer ones are cut and made unique again.
constexpr size_t kMaxName = 64;
// The engine reads lines of at most this many characters before the LF.
constexpr size_t kMaxLine = 1023;

// How one weight array is stored: through the weight encoding (weights),
// through the bias rule (biases), or always as raw float32.
enum class ArrayKind { kWeight, kBias, kRawFloat };

struct WeightArray {
    std::vector<float> values;
    ArrayKind kind;
};

struct EngineLayer {
    std::vector<std::string> tokens;
    int reluToken = -1;  // index of the layer's fused-ReLU flag, -1 without one
    std::string top;
    std::vector<WeightArray> arrays;
};

std::string Num(int64_t v) { return std::to_string(v); }

void AppendLE32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void AppendFloats(std::vector<uint8_t>& out, const std::vector<float>& values, bool half) {
    for (float f : values) {
        if (half) {
            const uint16_t h = brevalto::floatCompress(f);
            out.push_back(static_cast<uint8_t>(h));
            out.push_back(static_cast<uint8_t>(h >> 8));
        } else {
            uint32_t bits;
            std::memcpy(&bits, &f, 4);
            AppendLE32(out, bits);
        }
    }
}

class Converter {
public:
    Converter(const TfliteModel& model, const ConvertOptions& options) : m_(model), options_(options) {}

    bool run(ConvertedNet& out, std::string& error);

private:
    bool fail(const std::string& message) {
        if (error_.empty()) error_ = message;
        return false;
    }
    std::string opLabel(size_t i) const {
        const TfliteOperator& op = m_.operators[i];
        std::string s = "operator " + std::to_string(i) + " (" + TfliteOpName(op.code);
        if (op.code == kOpCustom) s += " \"" + op.customName + "\"";
        return s + ")";
    }
    std::string tensorLabel(int32_t t) const {
        return "tensor " + std::to_string(t) + " (" + m_.tensors[t].name + ")";
    }
    bool keptByAdapter(int32_t t) const {
        for (const OutputAdapter& a : options_.outputs)
            if (a.name == m_.tensors[t].name) return true;
        return false;
    }

    std::string uniqueName(std::string base);
    const std::string& nameOf(int32_t t);
    bool shapeOf(int32_t t, Shape4& s);
    bool activationInput(size_t opIndex, int32_t t, Shape4& s);
    bool constFloats(int32_t t, const std::vector<float>*& values);
    bool constInts(int32_t t, std::vector<int64_t>& values);
    bool input(size_t opIndex, size_t k, int32_t& t);
    bool expectShape(size_t opIndex, int32_t t, const Shape4& computed);

    size_t addLayer(EngineLayer layer) {
        layers_.push_back(std::move(layer));
        producer_[layers_.back().top] = layers_.size() - 1;
        return layers_.size() - 1;
    }
    // Gives the layer the tensor's name, or a name of its own followed by a
    // separate activation layer.
    bool finishActivation(size_t opIndex, EngineLayer layer, int8_t activation, int32_t outTensor);

    bool convolution(size_t i);
    bool transposedConvolution(size_t i);
    bool binary(size_t i);
    bool unary(size_t i);
    bool prelu(size_t i);
    std::string addCast(std::string current, int32_t castType, int32_t fraction,
                        const std::function<std::string(const char*)>& nextTop);
    bool pooling(size_t i);
    bool pad(size_t i);
    bool reshape(size_t i);
    bool concatenation(size_t i);
    bool resize(size_t i);
    bool dequantize(size_t i);

    bool checkInputAdapter();
    bool foldInput(size_t i, int32_t inC, int32_t outC, int32_t kh, int32_t kw, const std::vector<float>*& w,
                   const std::vector<float>*& bias);
    bool adaptOutputs(ConvertedNet& out);
    bool addConstants(ConvertedNet& out);
    bool checkName(const std::string& name, const std::string& what);
    void renameBlob(const std::string& from, const std::string& to);
    void prune(const ConvertedNet& out);

    const TfliteModel& m_;
    ConvertOptions options_;
    std::string error_;
    std::vector<EngineLayer> layers_;
    std::map<std::string, size_t> producer_;  // top name -> layer
    std::map<int32_t, std::string> names_;    // tensor -> blob name
    std::set<std::string> used_;
    std::map<int32_t, std::vector<float>> dequantized_;
    std::map<int32_t, std::vector<float>> floats_;
    std::vector<int> consumers_;
    std::vector<bool> isOutput_;
    int32_t foldTensor_ = -1;  // the input whose convolution takes the input adapter
    bool folded_ = false;
    std::vector<float> foldedWeights_, foldedBias_;
    std::string floatInput_;  // the float form of the (first) input, before any resize
    Shape4 netInput_;         // the network's input extents
};

bool Converter::checkName(const std::string& name, const std::string& what) {
    if (name.empty()) return fail(what + " has no name");
    for (char ch : name)
        if (static_cast<unsigned char>(ch) <= 32 || ch == 127 || ch == '\\')
            return fail(what + " \"" + name + "\" holds a blank or control character");
    if (name.size() > kMaxName) return fail(what + " \"" + name + "\" is too long");
    if (used_.count(name)) return fail(what + " \"" + name + "\" is already the name of another blob");
    return true;
}

std::string Converter::uniqueName(std::string base) {
    for (char& ch : base)
        if (ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n' || ch == '\\' || static_cast<unsigned char>(ch) < 32 ||
            ch == 127)
            ch = '_';
    if (base.size() > kMaxName) base.resize(kMaxName);
    if (base.empty()) base = "t";
    // A blob named like a number or a layer's keyword could be mistaken for
    // that word when an output is renamed across the layers' tokens.
    static const std::set<std::string> kWords = {"MAX", "AVE", "GLOBAL", "linear", "nearest", "Cast", "Clip",
                                                 "MulAddConst", "float32", "int32", "int16", "int8"};
    const bool numeric = base.find_first_not_of("+-.0123456789eE") == std::string::npos;
    if (numeric || kWords.count(base)) base = "t_" + base;
    std::string name = base;
    for (int k = 1; used_.count(name); ++k) name = base + "_" + std::to_string(k);
    used_.insert(name);
    return name;
}

const std::string& Converter::nameOf(int32_t t) {
    auto it = names_.find(t);
    if (it != names_.end()) return it->second;
    const std::string& base = m_.tensors[t].name.empty() ? "t" + std::to_string(t) : m_.tensors[t].name;
    return names_[t] = uniqueName(base);
}

bool Converter::shapeOf(int32_t t, Shape4& s) {
    const std::vector<int32_t>& d = m_.tensors[t].shape;
    for (int32_t v : d)
        if (v < 1) return fail(tensorLabel(t) + " has an unknown or empty dimension");
    s = Shape4();
    switch (d.size()) {
        case 0: break;
        case 1: s.c = d[0]; break;
        case 2: s.n = d[0]; s.c = d[1]; break;
        case 3: s.n = d[0]; s.h = d[1]; s.c = d[2]; break;
        case 4: s.n = d[0]; s.h = d[1]; s.w = d[2]; s.c = d[3]; break;
        default: return fail(tensorLabel(t) + " has rank " + std::to_string(d.size()) + ", above 4");
    }
    if (s.count() > 0x7FFFFFFF / 4) return fail(tensorLabel(t) + " is too large for the engine");
    return true;
}

bool Converter::input(size_t opIndex, size_t k, int32_t& t) {
    const TfliteOperator& op = m_.operators[opIndex];
    if (k >= op.inputs.size() || op.inputs[k] < 0)
        return fail(opLabel(opIndex) + " lacks its input " + std::to_string(k));
    t = op.inputs[k];
    return true;
}

// A tensor computed at run time, in float32, that an earlier layer or the
// graph's input produced.
bool Converter::activationInput(size_t opIndex, int32_t t, Shape4& s) {
    const TfliteTensor& tensor = m_.tensors[t];
    if (tensor.data || dequantized_.count(t))
        return fail(opLabel(opIndex) + " takes the constant " + tensorLabel(t) +
                    " where the engine needs a computed tensor");
    if (tensor.type != kTypeFloat32)
        return fail(opLabel(opIndex) + ": " + tensorLabel(t) + " of type " + TfliteTypeName(tensor.type) +
                    " has no counterpart (the engine runs these models in float32)");
    if (!names_.count(t)) return fail(opLabel(opIndex) + " reads " + tensorLabel(t) + " before anything writes it");
    return shapeOf(t, s);
}

bool Converter::constFloats(int32_t t, const std::vector<float>*& values) {
    auto dq = dequantized_.find(t);
    if (dq != dequantized_.end()) {
        values = &dq->second;
        return true;
    }
    const TfliteTensor& tensor = m_.tensors[t];
    if (!tensor.data) return fail(tensorLabel(t) + " must be constant");
    if (tensor.type != kTypeFloat32)
        return fail(tensorLabel(t) + " of type " + TfliteTypeName(tensor.type) + " has no counterpart");
    auto it = floats_.find(t);
    if (it == floats_.end()) {
        std::vector<float> v(static_cast<size_t>(tensor.dataSize / 4));
        if (!v.empty()) std::memcpy(v.data(), tensor.data, v.size() * 4);
        it = floats_.emplace(t, std::move(v)).first;
    }
    values = &it->second;
    return true;
}

bool Converter::constInts(int32_t t, std::vector<int64_t>& values) {
    const TfliteTensor& tensor = m_.tensors[t];
    values.clear();
    if (!tensor.data) return fail(tensorLabel(t) + " must be constant");
    if (tensor.type == kTypeInt32) {
        for (uint64_t k = 0; k < tensor.dataSize / 4; ++k) {
            int32_t v;
            std::memcpy(&v, tensor.data + 4 * k, 4);
            values.push_back(v);
        }
    } else if (tensor.type == kTypeInt64) {
        for (uint64_t k = 0; k < tensor.dataSize / 8; ++k) {
            int64_t v;
            std::memcpy(&v, tensor.data + 8 * k, 8);
            values.push_back(v);
        }
    } else {
        return fail(tensorLabel(t) + " of type " + TfliteTypeName(tensor.type) + " cannot hold integers");
    }
    return true;
}

// The model declares every tensor's extents; a computed one that differs
// means the mapping would give other values than the model.
bool Converter::expectShape(size_t opIndex, int32_t t, const Shape4& computed) {
    Shape4 declared;
    if (!shapeOf(t, declared)) return false;
    if (!(declared == computed))
        return fail(opLabel(opIndex) + ": " + tensorLabel(t) + " is declared " + declared.text() +
                    " but the operator gives " + computed.text());
    return true;
}

bool Converter::finishActivation(size_t opIndex, EngineLayer layer, int8_t activation, int32_t outTensor) {
    const std::string& out = nameOf(outTensor);
    if (activation == kActNone || (activation == kActRelu && layer.reluToken >= 0)) {
        if (activation == kActRelu) layer.tokens[layer.reluToken] = "1";
        layer.top = out;
        addLayer(std::move(layer));
        return true;
    }
    EngineLayer act;
    if (activation == kActRelu) {
        act.tokens = {"Relu", kTop, "", kTop, "0", "0"};
    } else if (activation == kActRelu6) {
        act.tokens = {"Relu", kTop, "", kTop, "6", "0"};
    } else if (activation == kActTanh) {
        act.tokens = {"Tanh", kTop, "", kTop, "4", "0"};
    } else {
        return fail(opLabel(opIndex) + ": fused activation " + std::to_string(activation) + " has no counterpart");
    }
    layer.top = uniqueName(out + "_linear");
    act.tokens[2] = layer.top;
    act.top = out;
    addLayer(std::move(layer));
    addLayer(std::move(act));
    return true;
}

bool Converter::convolution(size_t i) {
    const TfliteOperator& op = m_.operators[i];
    const bool depthwise = op.code == kOpDepthwiseConv2D;
    const TfliteOptions& o = op.options;
    int32_t x, wt;
    Shape4 in;
    const std::vector<float>* w = nullptr;
    const std::vector<float>* bias = nullptr;
    if (!input(i, 0, x) || !input(i, 1, wt) || !activationInput(i, x, in) || !constFloats(wt, w)) return false;
    bool hasBias = op.inputs.size() > 2 && op.inputs[2] >= 0;
    if (hasBias && !constFloats(op.inputs[2], bias)) return false;
    const std::vector<int32_t>& ws = m_.tensors[wt].shape;
    if (ws.size() != 4) return fail(opLabel(i) + ": filter " + tensorLabel(wt) + " is not of rank 4");
    const int32_t kh = ws[1], kw = ws[2];
    int32_t outC, group;
    if (depthwise) {
        // [1, kh, kw, channels]: the engine's depthwise order already.
        outC = ws[3];
        if (ws[0] != 1 || outC != in.c)
            return fail(opLabel(i) + ": depth multiplier " + std::to_string(o.depthMultiplier) +
                        " (filter " + std::to_string(ws[3]) + " for " + std::to_string(in.c) +
                        " channels) has no counterpart");
        group = in.c;
    } else {
        // [out, kh, kw, in per group]: the engine's order already.
        outC = ws[0];
        if (ws[3] < 1 || in.c % ws[3] != 0 || outC % (in.c / ws[3]) != 0)
            return fail(opLabel(i) + ": filter of " + std::to_string(ws[3]) + " input channels for " +
                        std::to_string(in.c));
        group = in.c / ws[3];
    }
    if (hasBias && bias->size() != static_cast<size_t>(outC))
        return fail(opLabel(i) + ": " + std::to_string(bias->size()) + " bias values for " + std::to_string(outC) +
                    " outputs");
    if (x == foldTensor_) {
        if (depthwise || group != 1)
            return fail(opLabel(i) + ": the input adapter folds only into a convolution over all input channels");
        if (!foldInput(i, in.c, outC, kh, kw, w, bias)) return false;
        hasBias = true;
    }
    AxisPadding ph, pw;
    if (o.strideH < 1 || o.strideW < 1 || o.dilationH < 1 || o.dilationW < 1)
        return fail(opLabel(i) + ": stride or dilation below 1");
    if (!WindowPadding(in.h, kh, o.strideH, o.dilationH, o.padding, ph) ||
        !WindowPadding(in.w, kw, o.strideW, o.dilationW, o.padding, pw))
        return fail(opLabel(i) + ": the window leaves no output (padding " + std::to_string(o.padding) + ")");
    if (!expectShape(i, op.outputs.at(0), Shape4{in.n, ph.out, pw.out, outC})) return false;

    EngineLayer layer;
    const std::string ub = hasBias ? "1" : "0";
    const bool symmetric = ph.before == ph.after && pw.before == pw.after && o.dilationH == 1 && o.dilationW == 1;
    if (symmetric && (depthwise || group == 1)) {
        layer.tokens = {depthwise ? "DepthwiseSeparableConvolution" : "Convolution",
                        kTop, Num(outC), Num(kh), Num(kw), Num(o.strideH), Num(o.strideW), Num(ph.before),
                        Num(pw.before), ub, "0"};
        layer.reluToken = 10;
    } else {
        // Asymmetric pads, dilation and groups need the explicit form.
        layer.tokens = {"Conv2D",      kTop,          Num(group),     Num(in.c),      Num(outC),      Num(kh),
                        Num(kw),       Num(o.strideH), Num(o.strideW), Num(o.dilationH), Num(o.dilationW),
                        Num(ph.before), Num(ph.after), Num(pw.before), Num(pw.after), ub, "0"};
        layer.reluToken = 16;
    }
    for (const char* t : {"4", "0", "4", "0", "4", "0"}) layer.tokens.push_back(t);
    layer.tokens.push_back(nameOf(x));
    layer.tokens.push_back(kTop);
    layer.arrays.push_back({*w, ArrayKind::kWeight});
    if (hasBias) layer.arrays.push_back({*bias, ArrayKind::kBias});
    return finishActivation(i, std::move(layer), o.activation, op.outputs[0]);
}

bool Converter::transposedConvolution(size_t i) {
    const TfliteOperator& op = m_.operators[i];
    int32_t x, wt, biasTensor = -1;
    int8_t padding, activation = kActNone;
    int32_t strideW, strideH;
    if (op.code == kOpTransposeConv) {
        if (!input(i, 1, wt) || !input(i, 2, x)) return false;
        if (op.inputs.size() > 3 && op.inputs[3] >= 0) biasTensor = op.inputs[3];
        padding = op.options.padding;
        strideW = op.options.strideW;
        strideH = op.options.strideH;
        activation = op.options.activation;
    } else {
        // The custom operator's options are three int32: padding (1 same,
        // 2 valid), stride width, stride height.
        if (!input(i, 0, x) || !input(i, 1, wt)) return false;
        if (op.inputs.size() > 2 && op.inputs[2] >= 0) biasTensor = op.inputs[2];
        if (op.customOptions.size() < 12)
            return fail(opLabel(i) + ": " + std::to_string(op.customOptions.size()) +
                        " bytes of custom options, 12 expected");
        int32_t p[3];
        for (int k = 0; k < 3; ++k)
            p[k] = static_cast<int32_t>(uint32_t{op.customOptions[4 * k]} | uint32_t{op.customOptions[4 * k + 1]} << 8 |
                                        uint32_t{op.customOptions[4 * k + 2]} << 16 |
                                        uint32_t{op.customOptions[4 * k + 3]} << 24);
        if (p[0] != 1 && p[0] != 2) return fail(opLabel(i) + ": padding " + std::to_string(p[0]) + " is unknown");
        padding = p[0] == 1 ? kPaddingSame : kPaddingValid;
        strideW = p[1];
        strideH = p[2];
    }
    Shape4 in, out;
    const std::vector<float>* w = nullptr;
    const std::vector<float>* bias = nullptr;
    if (!activationInput(i, x, in) || !constFloats(wt, w) || (biasTensor >= 0 && !constFloats(biasTensor, bias)) ||
        !shapeOf(op.outputs.at(0), out))
        return false;
    const std::vector<int32_t>& ws = m_.tensors[wt].shape;
    // [out, kh, kw, in]: the engine's [output][tap][input] order already.
    if (ws.size() != 4 || ws[3] != in.c || ws[0] != out.c)
        return fail(opLabel(i) + ": filter " + tensorLabel(wt) + " does not match " + std::to_string(in.c) +
                    " input and " + std::to_string(out.c) + " output channels");
    if (bias && bias->size() != static_cast<size_t>(out.c)) return fail(opLabel(i) + ": bias count differs");
    if (strideW < 1 || strideH < 1) return fail(opLabel(i) + ": stride below 1");
    const int32_t kh = ws[1], kw = ws[2];
    // The engine removes pad rows on both sides and then adds (or, when
    // negative, removes) out_pad rows at the bottom: together the window
    // starts where the model's padding puts it and the output has the
    // model's extent.
    auto axis = [&](int32_t inExtent, int32_t k, int32_t stride, int32_t outExtent, int32_t& pad, int32_t& outPad) {
        const int64_t full = int64_t{inExtent - 1} * stride + k;
        const int64_t total = std::max<int64_t>(full - outExtent, 0);
        pad = padding == kPaddingValid ? 0 : static_cast<int32_t>(total / 2);
        outPad = static_cast<int32_t>(outExtent - (full - 2 * int64_t{pad}));
        return outExtent >= 1 && full < 0x7FFFFFFF;
    };
    int32_t padH, padW, outPadH, outPadW;
    if (!axis(in.h, kh, strideH, out.h, padH, outPadH) || !axis(in.w, kw, strideW, out.w, padW, outPadW) ||
        out.n != in.n)
        return fail(opLabel(i) + ": output " + out.text() + " does not follow from input " + in.text());
    EngineLayer layer;
    layer.tokens = {"ConvTranspose2d", kTop,         Num(out.c),   "1",          Num(kh),     Num(kw),
                    Num(strideH),      Num(strideW), Num(padH),    Num(padW),    Num(outPadH), Num(outPadW),
                    bias ? "1" : "0",  "0",          "4",          "0",          "4",         "0",
                    "4",               "0",          nameOf(x),    kTop};
    layer.reluToken = 13;
    layer.arrays.push_back({*w, ArrayKind::kWeight});
    if (bias) layer.arrays.push_back({*bias, ArrayKind::kRawFloat});
    return finishActivation(i, std::move(layer), activation, op.outputs[0]);
}

bool Converter::binary(size_t i) {
    const TfliteOperator& op = m_.operators[i];
    int32_t a, b;
    Shape4 sa, sb;
    if (!input(i, 0, a) || !input(i, 1, b) || !activationInput(i, a, sa) || !activationInput(i, b, sb)) return false;
    std::string word = op.code == kOpAdd ? "Eltwise" : "EltwiseProd";
    Shape4 result = sa;
    if (!(sa == sb)) {
        // A per-channel scale (n, 1, 1, c) of an (n, h, w, c) tensor.
        const auto perChannel = [](const Shape4& s, const Shape4& x) {
            return s.h == 1 && s.w == 1 && s.c == x.c && s.n == x.n;
        };
        if (op.code == kOpMul && perChannel(sb, sa)) {
            word = "SEScale";
        } else if (op.code == kOpMul && perChannel(sa, sb)) {
            word = "SEScale";
            std::swap(a, b);
            result = sb;
        } else {
            return fail(opLabel(i) + ": broadcasting " + sa.text() + " with " + sb.text() + " has no counterpart");
        }
    }
    if (!expectShape(i, op.outputs.at(0), result)) return false;
    EngineLayer layer;
    // The last number is the fused ReLU, on by default for the sum and product.
    layer.tokens = {word, kTop, nameOf(a), nameOf(b), kTop, "4", "0", "0"};
    layer.reluToken = 7;
    return finishActivation(i, std::move(layer), op.options.activation, op.outputs[0]);
}

bool Converter::unary(size_t i) {
    const TfliteOperator& op = m_.operators[i];
    int32_t x;
    Shape4 s;
    if (!input(i, 0, x) || !activationInput(i, x, s) || !expectShape(i, op.outputs.at(0), s)) return false;
    const int32_t y = op.outputs[0];
    if (op.code == kOpRelu) {
        // Folded into the layer that computes the input when nothing else
        // reads it and no output adapter keeps it: folded, it is gone.
        auto p = producer_.find(nameOf(x));
        if (p != producer_.end() && consumers_[x] == 1 && !isOutput_[x] && !keptByAdapter(x)) {
            EngineLayer& layer = layers_[p->second];
            if (layer.reluToken >= 0 && layer.tokens[layer.reluToken] == "0") {
                layer.tokens[layer.reluToken] = "1";
                producer_.erase(p);
                used_.erase(layer.top);
                names_.erase(x);
                layer.top = nameOf(y);
                producer_[layer.top] = static_cast<size_t>(&layer - layers_.data());
                return true;
            }
        }
    }
    EngineLayer layer;
    switch (op.code) {
        // Never in place: the input may have other readers.
        case kOpRelu: layer.tokens = {"Relu", kTop, nameOf(x), kTop, "0", "0"}; break;
        case kOpRelu6: layer.tokens = {"Relu", kTop, nameOf(x), kTop, "6", "0"}; break;
        case kOpLogistic: layer.tokens = {"Sigmoid", kTop, nameOf(x), kTop, "4", "0"}; break;
        case kOpTanh: layer.tokens = {"Tanh", kTop, nameOf(x), kTop, "4", "0"}; break;
        default: layer.tokens = {"HardSwish", kTop, nameOf(x), kTop, "4", "0"}; break;
    }
    layer.top = nameOf(y);
    addLayer(std::move(layer));
    return true;
}

// PRELU becomes the engine's PReLU layer: x where x > 0, otherwise the one
// rounded product slope * x, with the slopes kept as raw float32 (also in a
// half-weight container) so that every value equals the operator's.
bool Converter::prelu(size_t i) {
    const TfliteOperator& op = m_.operators[i];
    int32_t x, a;
    Shape4 s;
    const std::vector<float>* alpha = nullptr;
    if (!input(i, 0, x) || !input(i, 1, a) || !activationInput(i, x, s) || !constFloats(a, alpha) ||
        !expectShape(i, op.outputs.at(0), s))
        return false;
    // The slopes broadcast against the input from its last axis: one per
    // channel only when every axis but the last has extent 1.  Counting them
    // is not enough: h x w x 1 slopes may number as many as the channels.
    const std::vector<int32_t>& alphaShape = m_.tensors[a].shape;
    bool perChannelShape = true;
    std::string shapeText;
    for (size_t k = 0; k < alphaShape.size(); ++k) {
        if (k + 1 < alphaShape.size() && alphaShape[k] != 1) perChannelShape = false;
        shapeText += (k ? "x" : "") + std::to_string(alphaShape[k]);
    }
    if (shapeText.empty()) shapeText = "scalar";
    std::vector<float> slopes;
    if (perChannelShape && alpha->size() == static_cast<size_t>(s.c)) {
        slopes = *alpha;
    } else if (perChannelShape && alpha->size() == 1) {
        slopes.assign(static_cast<size_t>(s.c), alpha->front());
    } else {
        return fail(opLabel(i) + ": " + std::to_string(alpha->size()) + " slopes of shape " + shapeText + " for " +
                    std::to_string(s.c) + " channels (slopes per position) have no counterpart");
    }
    EngineLayer layer;
    layer.tokens = {"PReLU", kTop, nameOf(x), kTop, Num(s.c)};
    layer.arrays.push_back({std::move(slopes), ArrayKind::kRawFloat});
    layer.top = nameOf(op.outputs[0]);
    addLayer(std::move(layer));
    return true;
}

bool Converter::pooling(size_t i) {
    const TfliteOperator& op = m_.operators[i];
    const TfliteOptions& o = op.options;
    int32_t x;
    Shape4 in;
    AxisPadding ph, pw;
    if (!input(i, 0, x) || !activationInput(i, x, in)) return false;
    if (o.filterH < 1 || o.filterW < 1 || o.strideH < 1 || o.strideW < 1)
        return fail(opLabel(i) + ": window or stride below 1");
    if (!WindowPadding(in.h, o.filterH, o.strideH, 1, o.padding, ph) ||
        !WindowPadding(in.w, o.filterW, o.strideW, 1, o.padding, pw))
        return fail(opLabel(i) + ": the window leaves no output");
    if (!expectShape(i, op.outputs.at(0), Shape4{in.n, ph.out, pw.out, in.c})) return false;
    EngineLayer layer;
    // Padding cells are neither read nor counted, as in the model's pooling.
    layer.tokens = {"PoolingV2",    kTop,          Num(o.filterH), Num(o.filterW), Num(o.strideH), Num(o.strideW),
                    Num(ph.before), Num(ph.after), Num(pw.before), Num(pw.after),  "4",            "0",
                    op.code == kOpMaxPool2D ? "MAX" : "AVE", nameOf(x), kTop};
    return finishActivation(i, std::move(layer), o.activation, op.outputs[0]);
}

bool Converter::pad(size_t i) {
    const TfliteOperator& op = m_.operators[i];
    int32_t x, p;
    Shape4 in;
    std::vector<int64_t> pads;
    if (!input(i, 0, x) || !input(i, 1, p) || !activationInput(i, x, in) || !constInts(p, pads)) return false;
    if (op.code == kOpPadV2 && op.inputs.size() > 2 && op.inputs[2] >= 0) {
        const std::vector<float>* value = nullptr;
        if (!constFloats(op.inputs[2], value)) return false;
        for (float v : *value)
            if (v != 0.0f) return fail(opLabel(i) + ": padding with " + std::to_string(v) + " has no counterpart");
    }
    const size_t rank = m_.tensors[x].shape.size();
    if (pads.size() != 2 * rank) return fail(opLabel(i) + ": paddings do not match the input's rank");
    for (int64_t v : pads)
        if (v < 0 || v > 65536) return fail(opLabel(i) + ": padding " + std::to_string(v) + " out of range");
    // Pads per engine axis (n, h, w, c), from the tensor's axes.
    int64_t n[2] = {0, 0}, h[2] = {0, 0}, w[2] = {0, 0}, c[2] = {0, 0};
    int64_t* axes4[] = {n, h, w, c};
    int64_t* axes3[] = {n, h, c};
    int64_t* axes2[] = {n, c};
    int64_t* axes1[] = {c};
    int64_t** axes = rank == 4 ? axes4 : rank == 3 ? axes3 : rank == 2 ? axes2 : axes1;
    for (size_t k = 0; k < rank; ++k) {
        axes[k][0] = pads[2 * k];
        axes[k][1] = pads[2 * k + 1];
    }
    if (n[0] || n[1]) return fail(opLabel(i) + ": padding the batch axis has no counterpart");
    const Shape4 out{in.n, static_cast<int32_t>(in.h + h[0] + h[1]), static_cast<int32_t>(in.w + w[0] + w[1]),
                     static_cast<int32_t>(in.c + c[0] + c[1])};
    if (!expectShape(i, op.outputs.at(0), out)) return false;
    const bool spatial = h[0] || h[1] || w[0] || w[1];
    const bool channels = c[0] || c[1];
    const std::string& result = nameOf(op.outputs[0]);
    std::string from = nameOf(x);
    if (spatial || !channels) {
        EngineLayer layer;
        layer.tokens = {"Pad2d", kTop, Num(h[0]), Num(h[1]), Num(w[0]), Num(w[1]), from, kTop};
        layer.top = channels ? uniqueName(result + "_rows") : result;
        from = layer.top;
        addLayer(std::move(layer));
    }
    if (channels) {
        // "Pad2d" pads rows and columns only: a 1x1 convolution copies the
        // kept channels to their new places and gives zeros for the added ones.
        if (int64_t{out.c} * in.c > (int64_t{1} << 26))
            return fail(opLabel(i) + ": padding " + Num(in.c) + " channels to " + Num(out.c) + " is too large");
        EngineLayer layer;
        layer.tokens = {"Convolution", kTop, Num(out.c), "1", "1", "1", "1", "0", "0", "0", "0",
                        "4",           "0",  "4",        "0", "4", "0", from, kTop};
        layer.reluToken = 10;
        std::vector<float> wts(static_cast<size_t>(out.c) * in.c, 0.0f);
        for (int32_t k = 0; k < in.c; ++k) wts[static_cast<size_t>(k + c[0]) * in.c + k] = 1.0f;
        layer.arrays.push_back({std::move(wts), ArrayKind::kWeight});
        layer.top = result;
        addLayer(std::move(layer));
    }
    return true;
}

bool Converter::reshape(size_t i) {
    const TfliteOperator& op = m_.operators[i];
    int32_t x;
    Shape4 in, out;
    if (!input(i, 0, x) || !activationInput(i, x, in) || !shapeOf(op.outputs.at(0), out)) return false;
    if (in.count() != out.count())
        return fail(opLabel(i) + ": " + in.text() + " and " + out.text() + " hold different counts");
    // Both keep the row-major order of their extents, so the bytes stay.
    EngineLayer layer;
    layer.tokens = {"Reshape", kTop, Num(out.n), Num(out.h), Num(out.w), Num(out.c), nameOf(x), kTop};
    layer.top = nameOf(op.outputs[0]);
    addLayer(std::move(layer));
    return true;
}

bool Converter::concatenation(size_t i) {
    const TfliteOperator& op = m_.operators[i];
    if (op.inputs.empty()) return fail(opLabel(i) + " has no input");
    const int32_t first = op.inputs[0];
    if (first < 0) return fail(opLabel(i) + " lacks its input 0");
    const int32_t rank = static_cast<int32_t>(m_.tensors[first].shape.size());
    int32_t axis = op.options.axis < 0 ? op.options.axis + rank : op.options.axis;
    if (rank < 1 || axis < 0 || axis >= rank) return fail(opLabel(i) + ": axis " + std::to_string(op.options.axis));
    // Engine axis codes: 0 n, 1 c, 2 h, 3 w.
    static const int kCodes4[] = {0, 2, 3, 1};
    static const int kCodes3[] = {0, 2, 1};
    static const int kCodes2[] = {0, 1};
    const int code = rank == 4 ? kCodes4[axis] : rank == 3 ? kCodes3[axis] : rank == 2 ? kCodes2[axis] : 1;
    Shape4 sum;
    std::vector<std::string> bottoms;
    for (size_t k = 0; k < op.inputs.size(); ++k) {
        int32_t t;
        Shape4 s;
        if (!input(i, k, t) || !activationInput(i, t, s)) return false;
        if (m_.tensors[t].shape.size() != static_cast<size_t>(rank))
            return fail(opLabel(i) + ": inputs of different ranks");
        if (k == 0) {
            sum = s;
        } else {
            int32_t* grow = code == 0 ? &sum.n : code == 1 ? &sum.c : code == 2 ? &sum.h : &sum.w;
            *grow += code == 0 ? s.n : code == 1 ? s.c : code == 2 ? s.h : s.w;
        }
        bottoms.push_back(nameOf(t));
    }
    if (!expectShape(i, op.outputs.at(0), sum)) return false;
    EngineLayer layer;
    layer.tokens = {code == 1 ? "Concat" : "Concat2", kTop};
    if (code != 1) layer.tokens.push_back(Num(code));
    layer.tokens.push_back(Num(static_cast<int64_t>(bottoms.size())));
    for (std::string& b : bottoms) layer.tokens.push_back(std::move(b));
    for (const char* t : {kTop, "4", "0"}) layer.tokens.push_back(t);
    return finishActivation(i, std::move(layer), op.options.activation, op.outputs[0]);
}

bool Converter::resize(size_t i) {
    const TfliteOperator& op = m_.operators[i];
    int32_t x, sizeTensor;
    Shape4 in;
    std::vector<int64_t> size;
    if (!input(i, 0, x) || !input(i, 1, sizeTensor) || !activationInput(i, x, in) || !constInts(sizeTensor, size))
        return false;
    if (size.size() != 2 || size[0] < 1 || size[1] < 1 || size[0] > 32767 || size[1] > 32767)
        return fail(opLabel(i) + ": the size must be two extents from 1 to 32767");
    if (!expectShape(i, op.outputs.at(0),
                     Shape4{in.n, static_cast<int32_t>(size[0]), static_cast<int32_t>(size[1]), in.c}))
        return false;
    EngineLayer layer;
    layer.tokens = {"Resize", kTop, Num(size[0]), Num(size[1]), "linear", op.options.alignCorners ? "1" : "0",
                    op.options.halfPixelCenters ? "1" : "0", nameOf(x), kTop};
    layer.top = nameOf(op.outputs[0]);
    addLayer(std::move(layer));
    return true;
}

bool Converter::dequantize(size_t i) {
    const TfliteOperator& op = m_.operators[i];
    int32_t x;
    if (!input(i, 0, x)) return false;
    const TfliteTensor& t = m_.tensors[x];
    if (!t.data || t.type != kTypeFloat16)
        return fail(opLabel(i) + ": only constant FLOAT16 tensors are dequantised (" + tensorLabel(x) + " is " +
                    (t.data ? TfliteTypeName(t.type) : "computed") + ")");
    const int32_t y = op.outputs.at(0);
    if (m_.tensors[y].type != kTypeFloat32 || m_.tensors[y].elementCount() != t.elementCount())
        return fail(opLabel(i) + ": output " + tensorLabel(y) + " is not the float32 form of its input");
    // Folded into the weights of the layers that read the result.
    std::vector<float> values(static_cast<size_t>(t.dataSize / 2));
    for (size_t k = 0; k < values.size(); ++k)
        values[k] = brevalto::floatDecompress(static_cast<uint16_t>(t.data[2 * k] | t.data[2 * k + 1] << 8));
    dequantized_[y] = std::move(values);
    return true;
}

// The model's only input must reach one plain convolution and nothing else,
// so that scale, offset and colour order can live in that convolution alone.
bool Converter::checkInputAdapter() {
    const InputAdapter& a = options_.input;
    if (!a.enabled) return true;
    if (m_.inputs.size() != 1)
        return fail("the input adapter needs a model of one input, not " + std::to_string(m_.inputs.size()));
    if (a.elementType != 1 && a.elementType != 2 && a.elementType != 4)
        return fail("input element type " + std::to_string(a.elementType) + " is not 1 (int8), 2 (int16) or 4 (float)");
    if (a.fraction < 0 || a.fraction > 15 || (a.elementType == 4 && a.fraction != 0))
        return fail("input fraction length " + std::to_string(a.fraction) + " does not suit the element type");
    if (!std::isfinite(a.scale) || !std::isfinite(a.offset) || a.scale == 0.0f)
        return fail("the input scale must be finite and non-zero and the offset finite");
    const int32_t t = m_.inputs[0];
    if (!a.name.empty()) {
        for (char ch : a.name)
            if (static_cast<unsigned char>(ch) <= 32 || ch == 127 || ch == '\\')
                return fail("input name \"" + a.name + "\" holds a blank or control character");
        if (a.name.size() > kMaxName) return fail("input name \"" + a.name + "\" is too long");
        // Claimed before any tensor is named, so no layer can take it.
        names_[t] = a.name;
        used_.insert(a.name);
    }
    if (isOutput_[t] || consumers_[t] != 1)
        return fail("the input adapter folds into the one operator that reads " + tensorLabel(t) + "; " +
                    std::to_string(consumers_[t]) + " read it");
    // The one reader; a zero PAD of rows and columns alone may stand before
    // the convolution (its padding is the convolution's border).
    auto reader = [&](int32_t tensor) -> int32_t {
        for (size_t i = 0; i < m_.operators.size(); ++i) {
            const TfliteOperator& op = m_.operators[i];
            if (std::find(op.inputs.begin(), op.inputs.end(), tensor) != op.inputs.end())
                return static_cast<int32_t>(i);
        }
        return -1;
    };
    int32_t folded = t;
    int32_t i = reader(folded);
    if (i >= 0 && m_.operators[static_cast<size_t>(i)].code == kOpPad) {
        const TfliteOperator& pad = m_.operators[static_cast<size_t>(i)];
        const int32_t padded = pad.outputs.empty() ? -1 : pad.outputs[0];
        if (pad.inputs.empty() || pad.inputs[0] != t || padded < 0 || isOutput_[padded] || consumers_[padded] != 1 ||
            m_.tensors[padded].shape.empty() || m_.tensors[t].shape.empty() ||
            m_.tensors[padded].shape.back() != m_.tensors[t].shape.back())
            return fail("the input adapter folds through " + opLabel(static_cast<size_t>(i)) +
                        " only when it pads rows and columns for one convolution");
        folded = padded;
        i = reader(folded);
    }
    if (i < 0) return fail("nothing reads " + tensorLabel(t));
    const TfliteOperator& op = m_.operators[static_cast<size_t>(i)];
    if (op.code != kOpConv2D || op.inputs.empty() || op.inputs[0] != folded)
        return fail("the input adapter folds only into a convolution, and " + opLabel(static_cast<size_t>(i)) +
                    " reads the input");
    foldTensor_ = folded;
    return true;
}

// w' = w * scale over the input channels in the engine's colour order;
// b' = b + sum of w * offset over the whole window (in double, then float).
bool Converter::foldInput(size_t i, int32_t inC, int32_t outC, int32_t kh, int32_t kw, const std::vector<float>*& w,
                          const std::vector<float>*& bias) {
    const InputAdapter& a = options_.input;
    if (a.bgr && inC != 3) return fail(opLabel(i) + ": a colour order needs 3 input channels, not " + Num(inC));
    const size_t window = static_cast<size_t>(kh) * kw;
    const size_t perOut = window * inC;
    if (w->size() != perOut * outC) return fail(opLabel(i) + ": the filter's size does not match its shape");
    foldedWeights_.assign(w->size(), 0.0f);
    foldedBias_.assign(static_cast<size_t>(outC), 0.0f);
    for (int32_t oc = 0; oc < outC; ++oc) {
        double sum = bias ? (*bias)[static_cast<size_t>(oc)] : 0.0;
        for (size_t k = 0; k < window; ++k)
            for (int32_t c = 0; c < inC; ++c) {
                const size_t from = oc * perOut + k * inC + static_cast<size_t>(c);
                // Model channel c (RGB) sits in engine channel 2 - c (BGR).
                const size_t to = oc * perOut + k * inC + static_cast<size_t>(a.bgr ? inC - 1 - c : c);
                const float v = (*w)[from];
                sum += static_cast<double>(v) * a.offset;
                foldedWeights_[to] = v * a.scale;
            }
        foldedBias_[static_cast<size_t>(oc)] = static_cast<float>(sum);
    }
    w = &foldedWeights_;
    bias = &foldedBias_;
    folded_ = true;
    return true;
}

void Converter::renameBlob(const std::string& from, const std::string& to) {
    for (EngineLayer& layer : layers_) {
        for (std::string& t : layer.tokens)
            if (t == from) t = to;
        if (layer.top == from) layer.top = to;
    }
    for (auto& entry : names_)
        if (entry.second == from) entry.second = to;
    auto it = producer_.find(from);
    if (it != producer_.end()) {
        const size_t index = it->second;
        producer_.erase(it);
        producer_[to] = index;
    }
    used_.insert(to);
}

bool Converter::adaptOutputs(ConvertedNet& out) {
    std::vector<std::string> names;
    std::vector<Shape4> shapes;
    std::vector<int32_t> types;
    std::set<int32_t> taken;
    for (const OutputAdapter& a : options_.outputs) {
        int32_t tensor = -1;
        for (int32_t t : m_.outputs)
            if (m_.tensors[t].name == a.name) tensor = t;
        // Else an inner tensor that some layer computes.  A model input is
        // not one even when a cast or resize of ours stands for it: that
        // blob holds the module's values, not what the model sees.
        for (int32_t t = 0; tensor < 0 && t < static_cast<int32_t>(m_.tensors.size()); ++t)
            if (m_.tensors[t].name == a.name && names_.count(t) && producer_.count(names_[t]) &&
                std::find(m_.inputs.begin(), m_.inputs.end(), t) == m_.inputs.end())
                tensor = t;
        if (tensor < 0) return fail("the model has no output or computed tensor named \"" + a.name + "\"");
        if (options_.input.enabled && tensor == foldTensor_)
            return fail("output \"" + a.name +
                        "\": the input adapter folds into the convolution that reads it, so it holds the module's "
                        "values, not the model's");
        if (!taken.insert(tensor).second) return fail("output \"" + a.name + "\" is listed twice");
        if (a.castType != 1 && a.castType != 2 && a.castType != 4)
            return fail("output \"" + a.name + "\": cast type " + Num(a.castType) + " is not 1, 2 or 4");
        if (a.castType != 4 && (a.fraction < 0 || a.fraction > 15))
            return fail("output \"" + a.name + "\": fraction length " + Num(a.fraction) + " is outside 0..15");
        std::string current = names_[tensor];
        Shape4 s;
        if (!shapeOf(tensor, s)) return false;
        for (int32_t g : a.gather)
            if (g < 0 || g >= s.c)
                return fail("output \"" + a.name + "\": gather index " + Num(g) + " is outside its " + Num(s.c) +
                            " channels");
        const int32_t gathered = a.gather.empty() ? s.c : static_cast<int32_t>(a.gather.size());
        for (int32_t g : a.logChannels)
            if (g < 0 || g >= gathered)
                return fail("output \"" + a.name + "\": log channel " + Num(g) + " is outside its " + Num(gathered) +
                            " channels");
        if (!a.rename.empty()) {
            std::string clean = a.rename;
            for (char ch : clean)
                if (static_cast<unsigned char>(ch) <= 32 || ch == 127 || ch == '\\')
                    return fail("output name \"" + a.rename + "\" holds a blank or control character");
            if (clean.size() > kMaxName) return fail("output name \"" + a.rename + "\" is too long");
            if (clean != current && used_.count(clean))
                return fail("output name \"" + a.rename + "\" is already the name of another blob");
        }
        const std::string final = a.rename.empty() ? current : a.rename;
        if (a.resizeToInput && options_.inputHeight == 0 && options_.inputWidth == 0)
            return fail("output \"" + a.name + "\": a resize back to the input size needs an input resize");
        {
            int32_t channels = gathered + static_cast<int32_t>(a.logChannels.size());
            for (size_t k = 0; k < a.linear.size(); ++k) {
                const LinearStep& step = a.linear[k];
                if (step.outputs < 1 || step.matrix.size() != static_cast<size_t>(step.outputs) * channels ||
                    step.bias.size() != static_cast<size_t>(step.outputs))
                    return fail("output \"" + a.name + "\": linear step " + Num(static_cast<int64_t>(k)) +
                                " needs " + Num(step.outputs) + " rows of " + Num(channels) + " values and " +
                                Num(step.outputs) + " biases");
                for (float v : step.matrix)
                    if (!std::isfinite(v)) return fail("output \"" + a.name + "\": a matrix value is not finite");
                for (float v : step.bias)
                    if (!std::isfinite(v)) return fail("output \"" + a.name + "\": a bias is not finite");
                channels = step.outputs;
            }
        }
        // A gather straight before a linear step is that step's choice of
        // columns: folded into its matrix, it needs no per-channel slicing,
        // whose layer line a wide output would overflow.
        std::vector<int32_t> gather = a.gather;
        std::vector<LinearStep> linearSteps = a.linear;
        if (!gather.empty() && !a.sigmoid && a.logChannels.empty() && !linearSteps.empty()) {
            LinearStep& first = linearSteps.front();
            const size_t width = gather.size();
            std::vector<float> wide(static_cast<size_t>(first.outputs) * static_cast<size_t>(s.c), 0.0f);
            for (int32_t o = 0; o < first.outputs; ++o)
                for (size_t k = 0; k < width; ++k)
                    wide[static_cast<size_t>(o) * static_cast<size_t>(s.c) + static_cast<size_t>(gather[k])] +=
                        first.matrix[static_cast<size_t>(o) * width + k];
            first.matrix = std::move(wide);
            gather.clear();
        }
        const int steps = (gather.empty() ? 0 : 1) + (a.sigmoid ? 1 : 0) + (a.logChannels.empty() ? 0 : 4) +
                          static_cast<int>(linearSteps.size()) +
                          (a.resizeToInput ? 1 : 0) + (a.castType != 4 ? 3 : 0);
        if (steps == 0) {
            if (final != current) renameBlob(current, final);
        } else {
            if (final == current) {
                const std::string raw = uniqueName(current + "_raw");
                renameBlob(current, raw);
                current = raw;
            }
            used_.insert(final);
        }
        int left = steps;
        auto nextTop = [&](const char* suffix) { return --left == 0 ? final : uniqueName(final + suffix); };
        if (!gather.empty()) {
            std::vector<std::string> parts(static_cast<size_t>(s.c), current);
            if (s.c > 1) {
                EngineLayer slice;
                // Cuts after every channel: the first top starts at 0 unstated.
                slice.tokens = {"Slice", kTop, current, "1", Num(s.c - 1)};
                for (int32_t c = 1; c < s.c; ++c) slice.tokens.push_back(Num(c));
                slice.tokens.push_back(Num(s.c));
                for (int32_t c = 0; c < s.c; ++c) {
                    parts[static_cast<size_t>(c)] = uniqueName(final + "_c" + Num(c));
                    slice.tokens.push_back(parts[static_cast<size_t>(c)]);
                    slice.tokens.push_back("0");
                }
                slice.top = parts[0];
                const size_t index = addLayer(std::move(slice));
                for (const std::string& p : parts) producer_[p] = index;
            }
            EngineLayer join;
            join.tokens = {"Concat", kTop, Num(static_cast<int64_t>(gather.size()))};
            for (int32_t g : gather) join.tokens.push_back(parts[static_cast<size_t>(g)]);
            for (const char* t : {kTop, "4", "0"}) join.tokens.push_back(t);
            join.top = nextTop("_gathered");
            current = join.top;
            addLayer(std::move(join));
            s.c = static_cast<int32_t>(gather.size());
        }
        if (a.sigmoid) {
            EngineLayer sigmoid;
            sigmoid.tokens = {"Sigmoid", kTop, current, kTop, "4", "0"};
            sigmoid.top = nextTop("_sigmoid");
            current = sigmoid.top;
            addLayer(std::move(sigmoid));
        }
        if (!a.logChannels.empty()) {
            // Pick the channels (a 1x1 convolution), keep them positive,
            // take their logarithms and append them to all channels.
            const int32_t n = static_cast<int32_t>(a.logChannels.size());
            std::vector<float> pick(static_cast<size_t>(n) * static_cast<size_t>(s.c), 0.0f);
            for (int32_t k = 0; k < n; ++k)
                pick[static_cast<size_t>(k) * static_cast<size_t>(s.c) + static_cast<size_t>(a.logChannels[k])] = 1.0f;
            EngineLayer select;
            select.tokens = {"Convolution", kTop, Num(n), "1", "1", "1", "1", "0", "0", "0", "0",
                             "4", "0", "4", "0", "4", "0", current, kTop};
            select.arrays.push_back({std::move(pick), ArrayKind::kWeight});
            select.top = nextTop("_logpick");
            const std::string picked = select.top;
            addLayer(std::move(select));
            EngineLayer floor;
            floor.tokens = {"OnnxOp1", kTop, "Clip", picked, kTop, "4", "0"};
            floor.arrays.push_back({{std::numeric_limits<float>::min(), std::numeric_limits<float>::max()},
                                    ArrayKind::kRawFloat});
            floor.top = nextTop("_logfloor");
            const std::string floored = floor.top;
            addLayer(std::move(floor));
            EngineLayer log;
            log.tokens = {"OnnxOp1", kTop, "Log", floored, kTop, "4", "0"};
            log.top = nextTop("_log");
            const std::string logs = log.top;
            addLayer(std::move(log));
            EngineLayer join;
            join.tokens = {"Concat", kTop, "2", current, logs, kTop, "4", "0"};
            join.top = nextTop("_withlog");
            current = join.top;
            addLayer(std::move(join));
            s.c += n;
        }
        for (const LinearStep& step : linearSteps) {
            EngineLayer linear;
            linear.tokens = {"Convolution", kTop, Num(step.outputs), "1", "1", "1", "1", "0", "0", "1", "0",
                             "4", "0", "4", "0", "4", "0", current, kTop};
            linear.arrays.push_back({step.matrix, ArrayKind::kWeight});
            linear.arrays.push_back({step.bias, ArrayKind::kBias});
            linear.top = nextTop("_linear");
            current = linear.top;
            addLayer(std::move(linear));
            s.c = step.outputs;
        }
        if (a.resizeToInput) {
            EngineLayer resize;
            resize.tokens = {"Resize", kTop, Num(netInput_.h), Num(netInput_.w), "linear", "0", "1", current, kTop};
            resize.top = nextTop("_resized");
            current = resize.top;
            addLayer(std::move(resize));
            s.h = netInput_.h;
            s.w = netInput_.w;
        }
        if (a.castType != 4) current = addCast(current, a.castType, a.fraction, nextTop);
        names.push_back(final);
        shapes.push_back(s);
        types.push_back(a.castType);
    }
    out.outputNames = std::move(names);
    out.outputShapes = std::move(shapes);
    out.outputTypes = std::move(types);
    return true;
}

// value * 2^fraction, held inside the type, then truncated: three layers
// whose tops `nextTop` names.
std::string Converter::addCast(std::string current, int32_t castType, int32_t fraction,
                               const std::function<std::string(const char*)>& nextTop) {
    const float lo = castType == 1 ? -128.0f : -32768.0f;
    const float hi = castType == 1 ? 127.0f : 32767.0f;
    EngineLayer scale;
    scale.tokens = {"OnnxOp1", kTop, "MulAddConst", current, kTop, "4", "0", "1", "1", "1", "1", "1", "0"};
    scale.arrays.push_back({{std::ldexp(1.0f, fraction)}, ArrayKind::kRawFloat});
    scale.top = nextTop("_scaled");
    current = scale.top;
    addLayer(std::move(scale));
    EngineLayer clip;
    clip.tokens = {"OnnxOp1", kTop, "Clip", current, kTop, "4", "0"};
    clip.arrays.push_back({{lo, hi}, ArrayKind::kRawFloat});
    clip.top = nextTop("_clipped");
    current = clip.top;
    addLayer(std::move(clip));
    EngineLayer cast;
    cast.tokens = {"OnnxOp1", kTop, "Cast", current, kTop, Num(castType), Num(fraction)};
    cast.top = nextTop("_cast");
    current = cast.top;
    addLayer(std::move(cast));
    return current;
}

// A constant is an inner product with zero weights over the input's
// maximum: the bias alone is the value, whatever the frame.
bool Converter::addConstants(ConvertedNet& out) {
    if (floatInput_.empty()) return fail("constant outputs need a network input");
    for (const ConvertOptions::Constant& c : options_.constants) {
        if (!checkName(c.name, "constant output")) return false;
        if (c.values.empty()) return fail("constant output \"" + c.name + "\" has no values");
        for (float v : c.values)
            if (!std::isfinite(v)) return fail("constant output \"" + c.name + "\" holds a value that is not finite");
        if (c.castType != 1 && c.castType != 2 && c.castType != 4)
            return fail("constant output \"" + c.name + "\": cast type " + Num(c.castType) + " is not 1, 2 or 4");
        if (c.castType != 4 && (c.fraction < 0 || c.fraction > 15))
            return fail("constant output \"" + c.name + "\": fraction length " + Num(c.fraction) +
                        " is outside 0..15");
        used_.insert(c.name);
        EngineLayer pool;
        // A window larger than any input: the rounded-up output is one
        // pixel whatever size the network is reshaped to.
        pool.tokens = {"Pooling", kTop, "32767", "32767", "32767", "32767", "0", "0", "4", "0", "MAX", floatInput_, kTop};
        pool.top = uniqueName(c.name + "_pooled");
        addLayer(std::move(pool));
        const int32_t n = static_cast<int32_t>(c.values.size());
        EngineLayer product;
        product.tokens = {"InnerProduct", kTop, Num(n), "1", "0", "4", "0", "4", "0", "4", "0",
                          layers_.back().top, kTop};
        product.arrays.push_back({std::vector<float>(static_cast<size_t>(n) * netInput_.c, 0.0f), ArrayKind::kWeight});
        product.arrays.push_back({c.values, ArrayKind::kBias});
        int left = c.castType != 4 ? 4 : 1;
        const auto nextTop = [&](const char* suffix) { return --left == 0 ? c.name : uniqueName(c.name + suffix); };
        product.top = nextTop("_values");
        const std::string values = product.top;
        addLayer(std::move(product));
        if (c.castType != 4) addCast(values, c.castType, c.fraction, nextTop);
        out.outputNames.push_back(c.name);
        out.outputShapes.push_back(Shape4{1, 1, 1, n});
        out.outputTypes.push_back(c.castType);
    }
    return true;
}

// Drops every layer that no kept output depends on.  A token that merely
// looks like a blob name keeps its producer: pruning too little is harmless.
void Converter::prune(const ConvertedNet& out) {
    std::vector<std::vector<std::string>> tops(layers_.size());
    for (const auto& entry : producer_) tops[entry.second].push_back(entry.first);
    std::set<std::string> need(out.outputNames.begin(), out.outputNames.end());
    std::vector<bool> keep(layers_.size(), false);
    for (size_t i = layers_.size(); i-- > 0;) {
        for (const std::string& t : tops[i])
            if (need.count(t)) keep[i] = true;
        if (!keep[i]) continue;
        for (const std::string& t : layers_[i].tokens)
            if (t != kTop && producer_.count(t)) need.insert(t);
    }
    std::vector<EngineLayer> kept;
    for (size_t i = 0; i < layers_.size(); ++i)
        if (keep[i]) kept.push_back(std::move(layers_[i]));
    layers_ = std::move(kept);
}

bool Converter::run(ConvertedNet& out, std::string& error) {
    out = ConvertedNet();
    const size_t tensorCount = m_.tensors.size();
    consumers_.assign(tensorCount, 0);
    isOutput_.assign(tensorCount, false);
    for (const TfliteOperator& op : m_.operators)
        for (int32_t t : op.inputs)
            if (t >= 0) ++consumers_[t];
    for (int32_t t : m_.outputs) isOutput_[t] = true;
    if (!checkInputAdapter()) {
        error = error_;
        return false;
    }
    const int32_t inputType = options_.input.enabled ? options_.input.elementType : 4;
    const int32_t inputFraction = options_.input.enabled ? options_.input.fraction : 0;
    const bool resizeInput = options_.inputHeight != 0 || options_.inputWidth != 0;
    if (resizeInput && (m_.inputs.size() != 1 || options_.inputHeight < 1 || options_.inputWidth < 1 ||
                        options_.inputHeight > 32767 || options_.inputWidth > 32767)) {
        error = "an input resize needs a model of one input and two extents from 1 to 32767";
        return false;
    }

    std::string inputs;
    for (int32_t t : m_.inputs) {
        Shape4 s;
        const TfliteTensor& tensor = m_.tensors[t];
        if (tensor.type != kTypeFloat32) {
            error = "input " + tensorLabel(t) + " of type " + TfliteTypeName(tensor.type) + " has no counterpart";
            return false;
        }
        if (!shapeOf(t, s)) break;
        const std::string name = nameOf(t);
        Shape4 given = s;
        if (resizeInput) {
            given.h = options_.inputHeight;
            given.w = options_.inputWidth;
        }
        inputs += "DataV2 " + name + " " + Num(given.n) + " " + Num(given.h) + " " + Num(given.w) + " " +
                  Num(given.c) + " " + Num(inputType) + " " + Num(inputFraction) + " " + Num(inputFraction) + "\n";
        out.inputNames.push_back(name);
        out.inputShapes.push_back(given);
        out.inputTypes.push_back(inputType);
        if (inputType != 4) {
            // Integers become floats of the same value; the fold scales them.
            EngineLayer cast;
            cast.tokens = {"OnnxOp1", kTop, "Cast", name, kTop, "4", "0"};
            cast.top = uniqueName(name + "_float");
            names_[t] = cast.top;
            addLayer(std::move(cast));
        }
        if (floatInput_.empty()) {
            floatInput_ = names_[t];
            netInput_ = given;
        }
        if (resizeInput) {
            // Bilinear interpolation keeps constants, so the fold behind it
            // still sees scale * q + offset.
            EngineLayer resize;
            resize.tokens = {"Resize", kTop, Num(s.h), Num(s.w), "linear", "0", "1", names_[t], kTop};
            resize.top = uniqueName(name + "_resized");
            names_[t] = resize.top;
            addLayer(std::move(resize));
        }
    }
    for (size_t i = 0; error_.empty() && i < m_.operators.size(); ++i) {
        const TfliteOperator& op = m_.operators[i];
        if (op.outputs.empty()) {
            fail(opLabel(i) + " has no output");
            break;
        }
        for (int32_t t : op.outputs)
            if (names_.count(t) || dequantized_.count(t) || m_.tensors[t].data) {
                fail(opLabel(i) + " writes " + tensorLabel(t) + ", which already has a value");
                break;
            }
        if (!error_.empty()) break;
        if (op.outputs.size() != 1) {
            fail(opLabel(i) + " has " + std::to_string(op.outputs.size()) + " outputs");
            break;
        }
        switch (op.code) {
            case kOpConv2D:
            case kOpDepthwiseConv2D: convolution(i); break;
            case kOpTransposeConv: transposedConvolution(i); break;
            case kOpAdd:
            case kOpMul: binary(i); break;
            case kOpRelu:
            case kOpRelu6:
            case kOpLogistic:
            case kOpTanh:
            case kOpHardSwish: unary(i); break;
            case kOpPrelu: prelu(i); break;
            case kOpMaxPool2D:
            case kOpAveragePool2D: pooling(i); break;
            case kOpPad:
            case kOpPadV2: pad(i); break;
            case kOpReshape: reshape(i); break;
            case kOpConcatenation: concatenation(i); break;
            case kOpResizeBilinear: resize(i); break;
            case kOpDequantize: dequantize(i); break;
            case kOpCustom:
                if (op.customName == "Convolution2DTransposeBias") {
                    transposedConvolution(i);
                    break;
                }
                [[fallthrough]];
            default: fail(opLabel(i) + " has no counterpart in the engine"); break;
        }
    }
    for (size_t k = 0; error_.empty() && k < m_.outputs.size(); ++k) {
        const int32_t t = m_.outputs[k];
        Shape4 s;
        if (!names_.count(t) || !producer_.count(names_[t])) {
            fail("output " + tensorLabel(t) + " is not computed by any layer");
            break;
        }
        if (!shapeOf(t, s)) break;
        out.outputNames.push_back(names_[t]);
        out.outputShapes.push_back(s);
        out.outputTypes.push_back(4);
    }
    if (error_.empty() && foldTensor_ >= 0 && !folded_) fail("the input adapter found no convolution to fold into");
    if (error_.empty() && !options_.outputs.empty()) adaptOutputs(out);
    if (error_.empty() && !options_.constants.empty()) addConstants(out);
    if (error_.empty() && (!options_.outputs.empty() || !options_.constants.empty())) prune(out);
    if (error_.empty() && (m_.inputs.empty() || layers_.empty()))
        fail("the model has no input or no computing operator");
    if (!error_.empty()) {
        error = error_;
        return false;
    }

    std::string text;
    std::vector<uint8_t>& weights = out.weights;
    for (const EngineLayer& layer : layers_) {
        std::string line;
        for (size_t k = 0; k < layer.tokens.size(); ++k) {
            if (k) line += ' ';
            line += layer.tokens[k] == kTop ? layer.top : layer.tokens[k];
        }
        if (line.size() > kMaxLine) {
            error = "the line of layer " + layer.top + " would exceed " + Num(kMaxLine) + " characters";
            return false;
        }
        text += line + '\n';
        for (const WeightArray& a : layer.arrays)
            AppendFloats(weights, a.values, options_.halfWeights && a.kind != ArrayKind::kRawFloat);
    }
    if (weights.size() > 0x7FFFFFFF - 4) {
        error = "the weights exceed what the engine can address";
        return false;
    }
    // The weight byte count closes the buffer as the network's check value,
    // so a weight file that belongs to another text is refused.
    std::string count = Num(static_cast<int64_t>(m_.inputs.size())) + " " + Num(static_cast<int64_t>(layers_.size()));
    if (!weights.empty() && options_.checkValue) {
        count += " " + Num(static_cast<int64_t>(weights.size()));
        AppendLE32(weights, static_cast<uint32_t>(weights.size()));
        out.checkValue = true;
    }
    out.text = (options_.halfWeights ? "E\n" : "") + count + "\n" + inputs + text;
    out.layerCount = static_cast<int>(layers_.size());
    return true;
}

}  // namespace

std::string Shape4::text() const {
    return Num(n) + "x" + Num(h) + "x" + Num(w) + "x" + Num(c);
}

bool WindowPadding(int32_t in, int32_t kernel, int32_t stride, int32_t dilation, int8_t padding, AxisPadding& out) {
    out = AxisPadding();
    if (in < 1 || kernel < 1 || stride < 1 || dilation < 1) return false;
    const int64_t span = int64_t{kernel - 1} * dilation + 1;
    if (padding == kPaddingSame) {
        const int64_t o = (int64_t{in} + stride - 1) / stride;
        const int64_t total = std::max<int64_t>((o - 1) * stride + span - in, 0);
        out.out = static_cast<int32_t>(o);
        out.before = static_cast<int32_t>(total / 2);
        out.after = static_cast<int32_t>(total - total / 2);
        return true;
    }
    if (padding != kPaddingValid || span > in) return false;
    out.out = static_cast<int32_t>((in - span) / stride + 1);
    return true;
}

bool ConvertTflite(const TfliteModel& model, const ConvertOptions& options, ConvertedNet& out, std::string& error) {
    try {
        Converter converter(model, options);
        return converter.run(out, error);
    } catch (const std::bad_alloc&) {
        out = ConvertedNet();
        error = "out of memory while converting";
        return false;
    }
}

bool VerifyConverted(const ConvertedNet& net, std::string& error) {
    brevalto::Thrustor thrustor;
    // The engine wants a weight pointer even for a network without weights.
    static const signed char kNone = 0;
    const signed char* weights =
        net.weights.empty() ? &kNone : reinterpret_cast<const signed char*>(net.weights.data());
    if (thrustor.CreateNet(net.text.c_str(), weights,
                           static_cast<int64_t>(net.weights.size()), net.outputNames) != 0) {
        error = "the engine refuses the converted network (its message is above)";
        return false;
    }
    auto check = [&](const std::string& name, const Shape4& s, int32_t type) {
        const brevalto::LayerOutput v = thrustor.Extract(name);
        const Shape4 got{v.num, v.height, v.width, v.channel};
        if (!v.data || !(got == s) || v.type != type) {
            error = "the engine's " + name + " is " + got.text() + " of type " + std::to_string(v.type) +
                    ", the model's " + s.text() + " of type " + std::to_string(type);
            return false;
        }
        return true;
    };
    for (size_t k = 0; k < net.inputNames.size(); ++k)
        if (!check(net.inputNames[k], net.inputShapes[k], k < net.inputTypes.size() ? net.inputTypes[k] : 4))
            return false;
    for (size_t k = 0; k < net.outputNames.size(); ++k)
        if (!check(net.outputNames[k], net.outputShapes[k], k < net.outputTypes.size() ? net.outputTypes[k] : 4))
            return false;
    return true;
}

bool WriteConvertedContainer(const ConvertedNet& floatNet, bool halfInContainer, std::vector<uint8_t>& out,
                             std::string& error) {
    if (!floatNet.text.empty() && floatNet.text[0] == 'E') {
        error = "a container takes the float conversion";
        return false;
    }
    if (halfInContainer && floatNet.checkValue) {
        error = "a container of half-float weights takes a conversion without check value";
        return false;
    }
    nnpack::ContainerOptions options;
    options.fp16 = halfInContainer;
    out = nnpack::WriteContainer(floatNet.text, floatNet.weights, options, &error);
    return !out.empty();
}

}  // namespace nnconvert
