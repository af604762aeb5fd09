#include "vision/core/testing/TestNets.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace vorpa {
namespace testing {

namespace {

constexpr int kShiftWeightFl = 6;

int TypeOf(NetForm form) { return form == NetForm::kInt8 ? 1 : form == NetForm::kInt16 ? 2 : 4; }

template <class T>
void Append(std::string& out, T v) {
    char bytes[sizeof(T)];
    std::memcpy(bytes, &v, sizeof(T));
    out.append(bytes, sizeof(T));
}

// One weight in the element type of the form.
void AppendWeight(std::string& out, NetForm form, float value, int fl) {
    if (form == NetForm::kFloat) {
        Append(out, value);
        return;
    }
    const long q = std::lround(std::ldexp(value, fl));
    if (form == NetForm::kInt8)
        Append(out, static_cast<int8_t>(q));
    else
        Append(out, static_cast<int16_t>(q));
}

}  // namespace

TestNetBuilder::TestNetBuilder(NetForm form, int h, int w, int c, const std::string& input)
    : m_form(form), m_input(input) {
    char line[256];
    std::snprintf(line, sizeof line, "DataV2 %s 1 %d %d %d %d 0 0\n", input.c_str(), h, w, c, TypeOf(form));
    m_input_line = line;
    m_shapes[input] = Shape{h, w, c, 0};
}

const TestNetBuilder::Shape& TestNetBuilder::ShapeOf(const std::string& name) const {
    const auto it = m_shapes.find(name);
    if (it == m_shapes.end()) throw std::invalid_argument("test net: no blob named " + name);
    return it->second;
}

TestNetBuilder& TestNetBuilder::Shift(const std::string& name, const std::string& bottom, const std::vector<Tap>& taps,
                                      int radius, bool relu) {
    const Shape in = ShapeOf(bottom);
    const int k = 2 * radius + 1, cout = static_cast<int>(taps.size());
    for (const Tap& t : taps) {
        if (t.channel < 0 || t.channel >= in.c || std::abs(t.dy) > radius || std::abs(t.dx) > radius)
            throw std::invalid_argument("test net: a tap outside the kernel or the input channels");
    }
    // Weights per output channel in (kernel row, kernel column, input channel) order.
    for (const Tap& t : taps)
        for (int ky = 0; ky < k; ++ky)
            for (int kx = 0; kx < k; ++kx)
                for (int c = 0; c < in.c; ++c) {
                    const bool hit = c == t.channel && ky == radius + t.dy && kx == radius + t.dx;
                    AppendWeight(m_weight, m_form, hit ? t.gain : 0.0f, kShiftWeightFl);
                }
    const int type = TypeOf(m_form);
    const bool fixed = m_form != NetForm::kFloat;
    char line[512];
    std::snprintf(line, sizeof line, "Convolution %s %d %d %d 1 1 %d %d 0 %d %d %d 4 %d %d %d %s %s\n", name.c_str(),
                  cout, k, k, radius, radius, relu ? 1 : 0, type, fixed ? kShiftWeightFl : 0,
                  fixed ? in.fl + kShiftWeightFl : 0, type, in.fl, bottom.c_str(), name.c_str());
    m_lines.push_back(line);
    m_shapes[name] = Shape{in.h, in.w, cout, in.fl};
    return *this;
}

TestNetBuilder& TestNetBuilder::Pool(const std::string& name, const std::string& bottom, int stride) {
    const Shape in = ShapeOf(bottom);
    char line[256];
    std::snprintf(line, sizeof line, "Pooling %s %d %d %d %d 0 0 %d %d MAX %s %s\n", name.c_str(), stride, stride,
                  stride, stride, TypeOf(m_form), in.fl, bottom.c_str(), name.c_str());
    m_lines.push_back(line);
    m_shapes[name] = Shape{(in.h + stride - 1) / stride, (in.w + stride - 1) / stride, in.c, in.fl};
    return *this;
}

TestNetBuilder& TestNetBuilder::GlobalPool(const std::string& name, const std::string& bottom) {
    const Shape in = ShapeOf(bottom);
    char line[256];
    std::snprintf(line, sizeof line, "Pooling %s 4096 4096 4096 4096 0 0 %d %d MAX %s %s\n", name.c_str(),
                  TypeOf(m_form), in.fl, bottom.c_str(), name.c_str());
    m_lines.push_back(line);
    m_shapes[name] = Shape{1, 1, in.c, in.fl};
    return *this;
}

TestNetBuilder& TestNetBuilder::Constant(const std::string& name, const std::string& bottom,
                                         const std::vector<float>& values) {
    const Shape in = ShapeOf(bottom);
    const int n = static_cast<int>(values.size());
    const int64_t K = int64_t{in.h} * in.w * in.c;
    const int type = TypeOf(m_form);
    int top_fl = 0, wfl = 0, bfl = 0;
    if (m_form != NetForm::kFloat) {
        const float limit = m_form == NetForm::kInt8 ? 127.0f : 2047.0f;
        float largest = 0.0f;
        for (float v : values) largest = std::max(largest, std::fabs(v));
        top_fl = 12;
        while (top_fl > 0 && std::ldexp(largest, top_fl) > limit) --top_fl;
        wfl = std::max(0, top_fl - in.fl);
        bfl = in.fl + wfl;
    }
    for (int64_t i = 0; i < K * n; ++i) AppendWeight(m_weight, m_form, 0.0f, wfl);
    for (float v : values) {
        if (m_form == NetForm::kFloat)
            Append(m_weight, v);
        else
            Append(m_weight, static_cast<int32_t>(std::lround(std::ldexp(v, bfl))));
    }
    char line[512];
    std::snprintf(line, sizeof line, "InnerProduct %s %d 1 0 %d %d 4 %d %d %d %s %s\n", name.c_str(), n, type, wfl, bfl,
                  type, top_fl, bottom.c_str(), name.c_str());
    m_lines.push_back(line);
    m_shapes[name] = Shape{1, 1, n, top_fl};
    return *this;
}

TestNetBuilder& TestNetBuilder::InnerProduct(const std::string& name, const std::string& bottom,
                                             const std::vector<float>& weights, const std::vector<float>& bias,
                                             int weight_fl) {
    const Shape in = ShapeOf(bottom);
    const int n = static_cast<int>(bias.size());
    const int64_t K = int64_t{in.h} * in.w * in.c;
    if (static_cast<int64_t>(weights.size()) != K * n)
        throw std::invalid_argument("test net: inner product weights are not outputs x inputs");
    const int type = TypeOf(m_form);
    const bool fixed = m_form != NetForm::kFloat;
    const int wfl = fixed ? weight_fl : 0, top_fl = fixed ? in.fl + weight_fl : 0;
    for (float w : weights) AppendWeight(m_weight, m_form, w, wfl);
    for (float b : bias) {
        if (fixed)
            Append(m_weight, static_cast<int32_t>(std::lround(std::ldexp(b, top_fl))));
        else
            Append(m_weight, b);
    }
    char line[512];
    std::snprintf(line, sizeof line, "InnerProduct %s %d 1 0 %d %d 4 %d %d %d %s %s\n", name.c_str(), n, type, wfl,
                  top_fl, type, top_fl, bottom.c_str(), name.c_str());
    m_lines.push_back(line);
    m_shapes[name] = Shape{1, 1, n, top_fl};
    return *this;
}

TestNet TestNetBuilder::Build(const std::vector<std::string>& outputs) const {
    TestNet net;
    net.config = "1 " + std::to_string(m_lines.size()) + "\n" + m_input_line;
    for (const std::string& line : m_lines) net.config += line;
    net.weight = m_weight;
    net.inputs = {m_input};
    net.outputs = outputs;
    net.bit_width = static_cast<int>(m_form);
    return net;
}

TestNet ConstantSsdNet(NetForm form, int side, const std::vector<std::string>& levels,
                       const std::vector<std::vector<SsdAnchorAnswer>>& answers) {
    TestNetBuilder b(form, side, side, 3);
    b.GlobalPool("pool", "data");
    std::vector<std::string> names;
    for (size_t l = 0; l < levels.size() && l < answers.size(); ++l) {
        const std::vector<SsdAnchorAnswer>& a = answers[l];
        std::vector<float> scores, boxes;
        for (const SsdAnchorAnswer& x : a) scores.push_back(x.face ? -1.0f : 1.0f);
        for (const SsdAnchorAnswer& x : a) scores.push_back(x.face ? 1.0f : -1.0f);
        for (const SsdAnchorAnswer& x : a) boxes.push_back(x.dx);
        for (const SsdAnchorAnswer& x : a) boxes.push_back(x.dy);
        for (const SsdAnchorAnswer& x : a) boxes.push_back(x.dw);
        for (const SsdAnchorAnswer& x : a) boxes.push_back(x.dh);
        const std::string box_name = "rpn_bbox_pred/" + levels[l], score_name = "rpn_cls_score/" + levels[l];
        b.Constant(box_name, "pool", boxes);
        b.Constant(score_name, "pool", scores);
        names.push_back(box_name);
        names.push_back(score_name);
    }
    return b.Build(names);
}

vpack::ModelSpec ModelOf(const std::string& name, const TestNet& net) {
    vpack::ModelSpec m;
    m.name = name;
    m.config = net.config;
    m.weight = net.weight;
    m.keyBytes = 32;
    return m;
}

std::string PackNets(const std::vector<vpack::ModelSpec>& models, const std::string& keyRow,
                     const std::vector<std::pair<std::string, int>>& ints,
                     const std::vector<std::pair<std::string, float>>& floats) {
    vpack::PackageSpec spec;
    spec.tag = "v3";
    spec.version = "1.0.0-test";
    spec.seeded = true;
    spec.seed = 84;
    spec.models = models;
    for (const auto& kv : ints) spec.ints.emplace_back(kv.first, kv.second);
    spec.floats = floats;
    std::string out, error;
    if (!vpack::writePackageForRow(spec, keyRow, out, &error)) {
        std::fprintf(stderr, "test nets not packed: %s\n", error.c_str());
        return std::string();
    }
    return out;
}

}  // namespace testing
}  // namespace vorpa
