#include "tools/nnconvert/testing/TfliteReference.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>

#include "tools/nnconvert/TfliteModel.h"

namespace nnconvert::testing {

namespace {

template <class T>
struct ValueOf {
    std::vector<int64_t> shape;
    std::vector<T> data;
};

int64_t Count(const std::vector<int64_t>& shape) {
    int64_t n = 1;
    for (int64_t d : shape) n *= d;
    return n;
}

double Half(uint16_t h) {
    const int e = (h >> 10) & 0x1F;
    const int m = h & 0x3FF;
    const double sign = (h & 0x8000) ? -1.0 : 1.0;
    if (e == 0) return sign * std::ldexp(m, -24);
    if (e == 31) return m ? NAN : sign * INFINITY;
    return sign * std::ldexp(1024 + m, e - 25);
}

// Element k of a constant's little-endian data.
template <class E>
E Element(const uint8_t* data, int64_t k) {
    E e;
    std::memcpy(&e, data + sizeof(E) * static_cast<size_t>(k), sizeof(E));
    return e;
}

// Shapes as NHWC: rank 4 as it stands; lower ranks padded in front.
void Nhwc(const std::vector<int64_t>& s, int64_t& n, int64_t& h, int64_t& w, int64_t& c) {
    std::vector<int64_t> p(4, 1);
    const size_t r = std::min<size_t>(s.size(), 4);
    for (size_t k = 0; k < r; ++k) p[4 - r + k] = s[s.size() - r + k];
    n = p[0];
    h = p[1];
    w = p[2];
    c = p[3];
}

template <class T>
T Activate(T v, int8_t act) {
    switch (act) {
        case kActRelu: return std::max(v, T(0));
        case kActReluN1To1: return std::min(std::max(v, T(-1)), T(1));
        case kActRelu6: return std::min(std::max(v, T(0)), T(6));
        case kActTanh: return std::tanh(v);
        default: return v;
    }
}

// The leading padding of a window of k taps (dilation d, stride s) over n
// positions giving out positions.
int64_t Before(int8_t padding, int64_t n, int64_t k, int64_t s, int64_t d, int64_t out) {
    if (padding == kPaddingValid) return 0;
    const int64_t total = std::max<int64_t>((out - 1) * s + (k - 1) * d + 1 - n, 0);
    return total / 2;
}

// T: the arithmetic (double for the reference; float to see how far plain
// float32 evaluation of the same definitions lands).
template <class T>
class Interpreter {
public:
    using Value = ValueOf<T>;

    Interpreter(const TfliteModel& m, std::string& error) : m_(m), error_(error) {}

    bool run(const std::vector<float>& input, const std::vector<int32_t>& wanted,
             std::vector<std::vector<double>>& outputs) {
        if (m_.inputs.empty()) return fail("no input");
        Value& in = values_[m_.inputs[0]];
        in.shape = shapeOf(m_.inputs[0]);
        if (Count(in.shape) != static_cast<int64_t>(input.size())) return fail("input size differs from the model's");
        in.data.assign(input.begin(), input.end());
        // Values are dropped after their last reader (the models' maps are
        // large in double).
        std::map<int32_t, size_t> lastUse;
        for (size_t i = 0; i < m_.operators.size(); ++i)
            for (int32_t t : m_.operators[i].inputs)
                if (t >= 0) lastUse[t] = i;
        for (int32_t t : wanted) lastUse[t] = m_.operators.size();
        for (size_t i = 0; i < m_.operators.size(); ++i) {
            if (!step(m_.operators[i]))
                return fail("operator " + std::to_string(i) + " (" + TfliteOpName(m_.operators[i].code) + "): " + why_);
            for (int32_t t : m_.operators[i].inputs)
                if (t >= 0 && lastUse[t] == i) values_.erase(t);
        }
        outputs.clear();
        for (int32_t t : wanted) {
            const Value* v = get(t);
            if (!v) return fail("output tensor " + std::to_string(t) + " never computed");
            outputs.emplace_back(v->data.begin(), v->data.end());
        }
        return true;
    }

private:
    bool fail(const std::string& what) {
        error_ = what;
        return false;
    }
    bool refuse(const std::string& what) {
        why_ = what;
        return false;
    }

    std::vector<int64_t> shapeOf(int32_t t) const {
        return std::vector<int64_t>(m_.tensors[t].shape.begin(), m_.tensors[t].shape.end());
    }

    // A computed value, or a constant decoded on first use.
    const Value* get(int32_t t) {
        if (t < 0 || t >= static_cast<int32_t>(m_.tensors.size())) return nullptr;
        auto it = values_.find(t);
        if (it != values_.end()) return &it->second;
        const TfliteTensor& tensor = m_.tensors[t];
        if (!tensor.data) return nullptr;
        Value v;
        v.shape = shapeOf(t);
        const int64_t n = Count(v.shape);
        v.data.resize(static_cast<size_t>(n));
        for (int64_t k = 0; k < n; ++k) {
            switch (tensor.type) {
                case kTypeFloat32: v.data[k] = static_cast<T>(Element<float>(tensor.data, k)); break;
                case kTypeFloat16: v.data[k] = static_cast<T>(Half(Element<uint16_t>(tensor.data, k))); break;
                case kTypeInt32: v.data[k] = static_cast<T>(Element<int32_t>(tensor.data, k)); break;
                case kTypeInt64: v.data[k] = static_cast<T>(Element<int64_t>(tensor.data, k)); break;
                default: return nullptr;
            }
        }
        return &(values_[t] = std::move(v));
    }

    Value& out(const TfliteOperator& op, size_t k = 0) {
        Value& v = values_[op.outputs.at(k)];
        v.shape = shapeOf(op.outputs[k]);
        v.data.assign(static_cast<size_t>(Count(v.shape)), T(0));
        return v;
    }

    bool step(const TfliteOperator& op) {
        std::vector<const Value*> in;
        for (int32_t t : op.inputs) in.push_back(t >= 0 ? get(t) : nullptr);
        auto need = [&](size_t k) { return k < in.size() && in[k] != nullptr; };
        const TfliteOptions& o = op.options;
        switch (op.code) {
            case kOpConv2D:
            case kOpDepthwiseConv2D:
                if (!need(0) || !need(1)) return refuse("missing input");
                return conv(op, *in[0], *in[1], need(2) ? in[2] : nullptr, op.code == kOpDepthwiseConv2D);
            case kOpTransposeConv:
                if (!need(1) || !need(2)) return refuse("missing input");
                return transposed(op, *in[2], *in[1], need(3) ? in[3] : nullptr, o.padding, o.strideH, o.strideW,
                                  o.activation);
            case kOpCustom: {
                if (op.customName != "Convolution2DTransposeBias" || !need(0) || !need(1) ||
                    op.customOptions.size() < 12)
                    return refuse("custom operator \"" + op.customName + "\"");
                int32_t p[3];
                std::memcpy(p, op.customOptions.data(), 12);
                return transposed(op, *in[0], *in[1], need(2) ? in[2] : nullptr,
                                  p[0] == 2 ? kPaddingValid : kPaddingSame, p[2], p[1], kActNone);
            }
            case kOpAdd:
            case kOpMul:
                if (!need(0) || !need(1)) return refuse("missing input");
                return binary(op, *in[0], *in[1], op.code == kOpMul);
            case kOpRelu:
            case kOpRelu6:
            case kOpLogistic:
            case kOpTanh:
            case kOpHardSwish: {
                if (!need(0)) return refuse("missing input");
                Value& y = out(op);
                for (size_t k = 0; k < y.data.size(); ++k) {
                    const T x = in[0]->data.at(k);
                    T r;
                    if (op.code == kOpRelu) r = std::max(x, T(0));
                    else if (op.code == kOpRelu6) r = std::min(std::max(x, T(0)), T(6));
                    else if (op.code == kOpLogistic) r = T(1) / (T(1) + std::exp(-x));
                    else if (op.code == kOpTanh) r = std::tanh(x);
                    else r = x * std::min(std::max(x + T(3), T(0)), T(6)) / T(6);
                    y.data[k] = r;
                }
                return true;
            }
            case kOpPrelu: {
                if (!need(0) || !need(1)) return refuse("missing input");
                Value& y = out(op);
                // Slopes broadcast from the last axes.
                const size_t na = in[1]->data.size();
                for (size_t k = 0; k < y.data.size(); ++k) {
                    const T x = in[0]->data.at(k);
                    y.data[k] = x >= T(0) ? x : x * in[1]->data[k % na];
                }
                return true;
            }
            case kOpMaxPool2D:
            case kOpAveragePool2D:
                if (!need(0)) return refuse("missing input");
                return pool(op, *in[0], op.code == kOpMaxPool2D);
            case kOpPad:
            case kOpPadV2:
                if (!need(0) || !need(1)) return refuse("missing input");
                return pad(op, *in[0], *in[1], need(2) ? in[2]->data.at(0) : T(0));
            case kOpReshape:
            case kOpDequantize: {
                if (!need(0)) return refuse("missing input");
                Value& y = out(op);
                if (y.data.size() != in[0]->data.size()) return refuse("element counts differ");
                y.data = in[0]->data;
                return true;
            }
            case kOpConcatenation: return concat(op, in);
            case kOpResizeBilinear:
                if (!need(0)) return refuse("missing input");
                return resize(op, *in[0]);
            default: return refuse("not interpreted");
        }
    }

    bool conv(const TfliteOperator& op, const Value& x, const Value& w, const Value* b, bool depthwise) {
        const TfliteOptions& o = op.options;
        Value& y = out(op);
        int64_t n, ih, iw, ic, on, oh, ow, oc;
        Nhwc(x.shape, n, ih, iw, ic);
        Nhwc(y.shape, on, oh, ow, oc);
        if (w.shape.size() != 4) return refuse("filter is not 4-D");
        const int64_t kh = w.shape[1], kw = w.shape[2];
        const int64_t pt = Before(o.padding, ih, kh, o.strideH, o.dilationH, oh);
        const int64_t pl = Before(o.padding, iw, kw, o.strideW, o.dilationW, ow);
        const int64_t mult = depthwise ? oc / ic : 1;
        for (int64_t b0 = 0; b0 < n; ++b0)
            for (int64_t yy = 0; yy < oh; ++yy)
                for (int64_t xx = 0; xx < ow; ++xx)
                    for (int64_t c = 0; c < oc; ++c) {
                        T s = b ? b->data.at(c) : T(0);
                        for (int64_t ky = 0; ky < kh; ++ky) {
                            const int64_t iy = yy * o.strideH - pt + ky * o.dilationH;
                            if (iy < 0 || iy >= ih) continue;
                            for (int64_t kx = 0; kx < kw; ++kx) {
                                const int64_t ix = xx * o.strideW - pl + kx * o.dilationW;
                                if (ix < 0 || ix >= iw) continue;
                                const T* px = &x.data[((b0 * ih + iy) * iw + ix) * ic];
                                if (depthwise) {
                                    s += px[c / mult] * w.data[(ky * kw + kx) * oc + c];
                                } else {
                                    const T* pw = &w.data[((c * kh + ky) * kw + kx) * ic];
                                    for (int64_t k = 0; k < ic; ++k) s += px[k] * pw[k];
                                }
                            }
                        }
                        y.data[((b0 * oh + yy) * ow + xx) * oc + c] = Activate(s, o.activation);
                    }
        return true;
    }

    // Filter [out, kh, kw, in]; each input pixel spreads over the window
    // its stride places, less the leading padding.
    bool transposed(const TfliteOperator& op, const Value& x, const Value& w, const Value* b, int8_t padding,
                    int32_t sh, int32_t sw, int8_t act) {
        Value& y = out(op);
        int64_t n, ih, iw, ic, on, oh, ow, oc;
        Nhwc(x.shape, n, ih, iw, ic);
        Nhwc(y.shape, on, oh, ow, oc);
        if (w.shape.size() != 4 || w.shape[0] != oc || w.shape[3] != ic) return refuse("filter does not match");
        const int64_t kh = w.shape[1], kw = w.shape[2];
        const int64_t pt = padding == kPaddingValid ? 0 : std::max<int64_t>((ih - 1) * sh + kh - oh, 0) / 2;
        const int64_t pl = padding == kPaddingValid ? 0 : std::max<int64_t>((iw - 1) * sw + kw - ow, 0) / 2;
        for (int64_t b0 = 0; b0 < n; ++b0)
            for (int64_t yy = 0; yy < ih; ++yy)
                for (int64_t xx = 0; xx < iw; ++xx) {
                    const T* px = &x.data[((b0 * ih + yy) * iw + xx) * ic];
                    for (int64_t ky = 0; ky < kh; ++ky) {
                        const int64_t oy = yy * sh - pt + ky;
                        if (oy < 0 || oy >= oh) continue;
                        for (int64_t kx = 0; kx < kw; ++kx) {
                            const int64_t ox = xx * sw - pl + kx;
                            if (ox < 0 || ox >= ow) continue;
                            T* po = &y.data[((b0 * oh + oy) * ow + ox) * oc];
                            for (int64_t c = 0; c < oc; ++c) {
                                const T* pw = &w.data[((c * kh + ky) * kw + kx) * ic];
                                T s = 0;
                                for (int64_t k = 0; k < ic; ++k) s += px[k] * pw[k];
                                po[c] += s;
                            }
                        }
                    }
                }
        for (size_t k = 0; k < y.data.size(); ++k)
            y.data[k] = Activate(y.data[k] + (b ? b->data.at(k % oc) : T(0)), act);
        return true;
    }

    // Broadcasting from the last axes, as numpy does.
    bool binary(const TfliteOperator& op, const Value& a, const Value& b, bool mul) {
        Value& y = out(op);
        const size_t r = y.shape.size();
        auto index = [&](const Value& v, int64_t flat) {
            int64_t idx = 0, stride = 1;
            int64_t rest = flat;
            for (size_t k = 0; k < r; ++k) {
                const size_t axis = r - 1 - k;
                const int64_t coord = rest % y.shape[axis];
                rest /= y.shape[axis];
                if (k < v.shape.size()) {
                    const int64_t extent = v.shape[v.shape.size() - 1 - k];
                    if (extent != 1) idx += coord * stride;
                    stride *= extent;
                }
            }
            return idx;
        };
        for (int64_t k = 0; k < static_cast<int64_t>(y.data.size()); ++k) {
            const T u = a.data.at(index(a, k)), v = b.data.at(index(b, k));
            y.data[k] = Activate(mul ? u * v : u + v, op.options.activation);
        }
        return true;
    }

    bool pool(const TfliteOperator& op, const Value& x, bool max) {
        const TfliteOptions& o = op.options;
        Value& y = out(op);
        int64_t n, ih, iw, c, on, oh, ow, oc;
        Nhwc(x.shape, n, ih, iw, c);
        Nhwc(y.shape, on, oh, ow, oc);
        const int64_t pt = Before(o.padding, ih, o.filterH, o.strideH, 1, oh);
        const int64_t pl = Before(o.padding, iw, o.filterW, o.strideW, 1, ow);
        for (int64_t b0 = 0; b0 < n; ++b0)
            for (int64_t yy = 0; yy < oh; ++yy)
                for (int64_t xx = 0; xx < ow; ++xx)
                    for (int64_t ch = 0; ch < c; ++ch) {
                        T acc = max ? -std::numeric_limits<T>::infinity() : T(0);
                        int64_t cells = 0;
                        for (int64_t ky = 0; ky < o.filterH; ++ky)
                            for (int64_t kx = 0; kx < o.filterW; ++kx) {
                                const int64_t iy = yy * o.strideH - pt + ky, ix = xx * o.strideW - pl + kx;
                                if (iy < 0 || iy >= ih || ix < 0 || ix >= iw) continue;
                                const T v = x.data[((b0 * ih + iy) * iw + ix) * c + ch];
                                acc = max ? std::max(acc, v) : acc + v;
                                ++cells;
                            }
                        y.data[((b0 * oh + yy) * ow + xx) * c + ch] =
                            Activate(max ? acc : (cells ? acc / static_cast<T>(cells) : T(0)), o.activation);
                    }
        return true;
    }

    bool pad(const TfliteOperator& op, const Value& x, const Value& p, T fill) {
        Value& y = out(op);
        const size_t r = x.shape.size();
        if (p.data.size() != 2 * r || y.shape.size() != r) return refuse("paddings do not match the rank");
        std::fill(y.data.begin(), y.data.end(), fill);
        std::vector<int64_t> coord(r, 0);
        for (int64_t k = 0; k < static_cast<int64_t>(x.data.size()); ++k) {
            int64_t rest = k, at = 0, stride = 1;
            for (size_t q = 0; q < r; ++q) coord[r - 1 - q] = rest % x.shape[r - 1 - q], rest /= x.shape[r - 1 - q];
            for (size_t q = 0; q < r; ++q) {
                const size_t axis = r - 1 - q;
                at += (coord[axis] + static_cast<int64_t>(p.data[2 * axis])) * stride;
                stride *= y.shape[axis];
            }
            y.data[at] = x.data[k];
        }
        return true;
    }

    bool concat(const TfliteOperator& op, const std::vector<const Value*>& in) {
        Value& y = out(op);
        const int64_t r = static_cast<int64_t>(y.shape.size());
        int64_t axis = op.options.axis < 0 ? op.options.axis + r : op.options.axis;
        if (axis < 0 || axis >= r) return refuse("axis out of range");
        int64_t outer = 1, inner = 1;
        for (int64_t k = 0; k < axis; ++k) outer *= y.shape[k];
        for (int64_t k = axis + 1; k < r; ++k) inner *= y.shape[k];
        int64_t offset = 0;
        for (const Value* v : in) {
            if (!v) return refuse("missing input");
            const int64_t extent = v->shape.at(axis);
            for (int64_t o = 0; o < outer; ++o)
                for (int64_t k = 0; k < extent * inner; ++k)
                    y.data[(o * y.shape[axis] + offset) * inner + k] =
                        Activate(v->data[o * extent * inner + k], op.options.activation);
            offset += extent;
        }
        return true;
    }

    bool resize(const TfliteOperator& op, const Value& x) {
        const TfliteOptions& o = op.options;
        Value& y = out(op);
        int64_t n, ih, iw, c, on, oh, ow, oc;
        Nhwc(x.shape, n, ih, iw, c);
        Nhwc(y.shape, on, oh, ow, oc);
        auto scale = [&](int64_t in, int64_t outExtent) {
            return (o.alignCorners && outExtent > 1) ? double(in - 1) / double(outExtent - 1)
                                                     : double(in) / double(outExtent);
        };
        const double sy = scale(ih, oh), sx = scale(iw, ow);
        auto source = [&](int64_t i, double s) { return o.halfPixelCenters ? (i + 0.5) * s - 0.5 : i * s; };
        for (int64_t b0 = 0; b0 < n; ++b0)
            for (int64_t yy = 0; yy < oh; ++yy) {
                const double fy = std::max(0.0, source(yy, sy));
                const int64_t y0 = std::min<int64_t>(static_cast<int64_t>(std::floor(fy)), ih - 1);
                const int64_t y1 = std::min<int64_t>(y0 + 1, ih - 1);
                const T dy = static_cast<T>(fy - static_cast<double>(y0));
                for (int64_t xx = 0; xx < ow; ++xx) {
                    const double fx = std::max(0.0, source(xx, sx));
                    const int64_t x0 = std::min<int64_t>(static_cast<int64_t>(std::floor(fx)), iw - 1);
                    const int64_t x1 = std::min<int64_t>(x0 + 1, iw - 1);
                    const T dx = static_cast<T>(fx - static_cast<double>(x0));
                    for (int64_t ch = 0; ch < c; ++ch) {
                        auto at = [&](int64_t yi, int64_t xi) { return x.data[((b0 * ih + yi) * iw + xi) * c + ch]; };
                        const T top = at(y0, x0) + (at(y0, x1) - at(y0, x0)) * dx;
                        const T bottom = at(y1, x0) + (at(y1, x1) - at(y1, x0)) * dx;
                        y.data[((b0 * oh + yy) * ow + xx) * c + ch] = top + (bottom - top) * dy;
                    }
                }
            }
        return true;
    }

    const TfliteModel& m_;
    std::string& error_;
    std::string why_;
    std::map<int32_t, Value> values_;
};

}  // namespace

bool RunTfliteReference(const TfliteModel& model, const std::vector<float>& input,
                        std::vector<std::vector<double>>& outputs, std::string& error,
                        const std::vector<int32_t>* tensors) {
    Interpreter<double> interpreter(model, error);
    return interpreter.run(input, tensors ? *tensors : model.outputs, outputs);
}

bool RunTfliteFloat32(const TfliteModel& model, const std::vector<float>& input,
                      std::vector<std::vector<double>>& outputs, std::string& error) {
    Interpreter<float> interpreter(model, error);
    return interpreter.run(input, model.outputs, outputs);
}

}  // namespace nnconvert::testing
