#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "inference/testing/LayerHarness.h"

namespace brevalto {
namespace {

using testing::LayerHarness;

// Random lines of the operator layers over random inputs (empty extents,
// ranks that disagree with them, unknown types, blobs with and without data
// while shapes are set) and random weights: whatever is built or refused,
// every run and reshape stays inside the memory it was given.
TEST(OnnxRandomLinesTest, BuildsReshapesAndRunsStayInsideTheirMemory) {
    std::mt19937 rng(55);
    const char* unary[] = {"Abs", "Cast", "Ceil", "Floor", "Elu", "Exp", "Clip", "Log", "Neg", "Sqrt", "Relu",
                           "Selu", "LeakyRelu", "Erf", "Softplus", "Softsign", "HardSigmoid", "Reshape",
                           "DynReshape", "Crop", "DynCrop", "Tile", "ArgMax", "ArgMin", "Hardmax", "Softmax",
                           "LogSoftmax", "MulAddConst", "ReduceMean", "ReduceSum", "Shape"};
    const char* binary[] = {"Sum", "Pow", "Sub", "Div", "Mul", "Equal", "Greater", "Less", "Max", "Min", "Mean"};
    const std::string names[] = {"x", "p", "q", "r", "s", "nowhere"};
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    auto number = [&]() -> std::string {
        switch (pick(0, 40)) {
            case 0: return "2147483647";
            case 1: return "-2147483648";
            case 2: return "65536";
            case 3: return "-65536";
            default: return std::to_string(pick(-3, 6));
        }
    };
    auto items = [&](int most) {
        std::string s;
        for (int i = pick(0, most); i > 0; --i) s += " " + (pick(0, 3) == 0 ? names[pick(0, 5)] : number());
        return s;
    };
    for (int iter = 0; iter < 6000; ++iter) {
        LayerHarness h;
        for (int k = 0; k < 5; ++k) {
            const int n = pick(0, 3), hh = pick(0, 4), w = pick(0, 4), c = pick(0, 5);
            std::vector<float> v(static_cast<size_t>(n * hh * w * c));
            for (float& f : v) f = std::uniform_real_distribution<float>(-6, 6)(rng);
            Blob& b = h.AddInput(names[k], n, hh, w, c, pick(-3, 3), v,
                                 pick(0, 1) ? kBlobUsageShapeInfer : kBlobUsagePlanned);
            const int types[] = {1, 2, 4, 4, 3};
            b.data_type_ = types[pick(0, 4)];
            if (b.data_type_ < 4) b.byte_count_ = b.count_ * b.data_type_;
            b.dims_ = pick(0, 4);
        }
        std::string line;
        switch (pick(0, 6)) {
            case 0:
            case 1:
            case 2:
                line = std::string("OnnxOp1 l ") + unary[pick(0, 30)] + " " + names[pick(0, 5)] + " y " +
                       std::to_string(pick(0, 5)) + " " + std::to_string(pick(-3, 3)) + items(14);
                break;
            case 3:
                line = std::string("OnnxOp2 l ") + binary[pick(0, 10)] + " " + names[pick(0, 5)] + " " +
                       names[pick(0, 5)] + " y " + std::to_string(pick(0, 5)) + " " + std::to_string(pick(-9, 9));
                break;
            case 4: line = "Gather g " + std::to_string(pick(0, 1)) + " " + std::to_string(pick(0, 1)) + items(14); break;
            case 5: line = "Constant k" + items(9); break;
            default:
                line = pick(0, 1) ? "OneHot o" + items(10)
                                  : "Cast c " + std::string(pick(0, 1) ? "int8 " : "int16 ") + names[pick(0, 5)] + " y";
        }
        line += "\n";
        std::vector<signed char> weights(static_cast<size_t>(pick(0, 64)));
        for (auto& b : weights) b = static_cast<signed char>(pick(-128, 127));
        h.Build(line, weights);
        if (!h.layer()) continue;
        h.Run();
        ASSERT_TRUE(h.GuardsIntact()) << line;
        h.Reshape();
        h.Run();
        ASSERT_TRUE(h.GuardsIntact()) << line;
    }
}

}  // namespace
}  // namespace brevalto
