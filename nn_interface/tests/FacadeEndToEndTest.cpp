#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "inference/core/HalfFloat.h"
#include "inference/cpu/conv/Conv2DLayer.h"
#include "inference/testing/LayerHarness.h"
#include "inference/testing/References.h"
#include "nn_interface/NNInterfaceImpl/src/VexoNNEngine.h"
#include "nn_interface/tests/FacadeTestSupport.h"

namespace VEXONN {
namespace {

using testing::LogRecorder;
using testing::SmallNet;

std::vector<float> ThroughHalf(const std::vector<float>& v) {
    std::vector<float> out;
    for (float x : v) out.push_back(brevalto::floatDecompress(brevalto::floatCompress(x)));
    return out;
}

// What a row runs: the network's text and float weights, its input and
// output shapes, and its result computed plainly in double, on the weights
// rounded through half floats or as written.
struct Network {
    std::string text;
    std::vector<uint8_t> weights;
    int h, w, c, outH, outW, outC;
    std::function<std::vector<double>(const std::vector<float>& image, bool halfWeights,
                                      std::vector<double>* magnitude)>
        reference;
};

Network ConvThenInnerProduct(int mid) {
    using Net = testing::ConvInnerProductNet;
    auto net = std::make_shared<Net>(mid);
    Network n{net->text, net->Weights(), Net::kH, Net::kW, Net::kIn, 1, 1, Net::kOut, nullptr};
    n.reference = [net](const std::vector<float>& image, bool half, std::vector<double>* magnitude) {
        auto weights = [half](const std::vector<float>& v) { return half ? ThroughHalf(v) : v; };
        const brevalto::testing::ReferenceConvShape shape{
            1, Net::kH, Net::kW, Net::kIn, net->mid, 3, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, /*relu=*/1};
        const std::vector<double> conv =
            brevalto::testing::ReferenceConv2D(shape, image, weights(net->w1), weights(net->b1));
        return brevalto::testing::ReferenceGemm(std::vector<float>(conv.begin(), conv.end()), weights(net->w2),
                                                weights(net->b2), 1, Net::kH * Net::kW * net->mid, Net::kOut, 0,
                                                magnitude);
    };
    return n;
}

Network TwoPointwise() {
    auto net = std::make_shared<SmallNet>();
    Network n{net->text, net->Weights(), SmallNet::kH, SmallNet::kW, SmallNet::kIn,
              SmallNet::kH, SmallNet::kW, SmallNet::kOut, nullptr};
    n.reference = [net](const std::vector<float>& image, bool half, std::vector<double>* magnitude) {
        auto weights = [half](const std::vector<float>& v) { return half ? ThroughHalf(v) : v; };
        const int pixels = SmallNet::kH * SmallNet::kW;
        const std::vector<double> mid = brevalto::testing::ReferenceGemm(
            image, weights(net->w1), weights(net->b1), pixels, SmallNet::kIn, SmallNet::kMid, 1);
        return brevalto::testing::ReferenceGemm(std::vector<float>(mid.begin(), mid.end()), weights(net->w2),
                                                weights(net->b2), pixels, SmallNet::kMid, SmallNet::kOut, 0,
                                                magnitude);
    };
    return n;
}

// The rows' convolution lines take the float strategies the rows are named
// for: 4 -> 4 channels the direct kernel, 4 -> 5 the indirect one.
TEST(FacadeEndToEndTest, ConvolutionOfEachRowTakesItsStrategy) {
    const struct {
        int mid;
        int32_t kind;
        const char* layout;
    } cases[] = {{4, brevalto::kConvDirect, "direct-float"}, {5, brevalto::kConvIndirect, "indirect-float"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mid);
        const testing::ConvInnerProductNet net(c.mid);
        brevalto::testing::LayerHarness h;
        using Net = testing::ConvInnerProductNet;
        h.AddInput("img", 1, Net::kH, Net::kW, Net::kIn, 0, std::vector<float>(Net::kH * Net::kW * Net::kIn));
        const std::vector<uint8_t> bytes = net.ConvWeights();
        ASSERT_EQ(h.Build(net.convLine, std::vector<signed char>(bytes.begin(), bytes.end())), 0) << h.printed();
        EXPECT_EQ(h.consumed(), static_cast<int>(bytes.size()));
        auto* conv = h.as<brevalto::Conv2DLayer>();
        ASSERT_NE(conv, nullptr);
        EXPECT_EQ(conv->runtime_type_, c.kind);
        EXPECT_STREQ(conv->runtime_->layoutName(), c.layout);
    }
}

// A caller's whole road: a container with half-float weights behind the
// fp16 marker, Create, Init, GetInputConfig, then per frame SetInput,
// Inference, GetOutput, compared with the computation in double precision on
// the weights as the container holds them (rounded through half floats).
TEST(FacadeEndToEndTest, HalfFloatContainerRunsLikeItsReference) {
    const Network direct = ConvThenInnerProduct(4), indirect = ConvThenInnerProduct(5), pointwise = TwoPointwise();
    const struct {
        const char* name;
        const Network& net;
        int32_t forwardType;
        bool trailer;
    } cases[] = {
        {"3x3 conv (direct) + inner product, CPU", direct, FORWARD_CPU, false},
        {"3x3 conv (direct) + inner product, Auto (METAL text path)", direct, FORWARD_AUTO, false},
        {"3x3 conv (direct) + inner product, CPU with a checked weight trailer", direct, FORWARD_CPU, true},
        {"3x3 conv (indirect) + inner product, CPU", indirect, FORWARD_CPU, false},
        {"two 1x1 convs, CPU", pointwise, FORWARD_CPU, false},
        {"two 1x1 convs, Auto (METAL text path)", pointwise, FORWARD_AUTO, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Network& net = c.net;
        std::string text = net.text;
        std::vector<uint8_t> weights = net.weights;
        nnpack::ContainerOptions options;
        options.fp16 = true;
        if (c.trailer) {
            // Three words on the first line ask for the 4-byte trailer, which
            // the engine checks against the count line's third number.
            text = "C fp16 checked\\n\n1 2 4321\n" + text.substr(text.find('\n', 2) + 1);
            const uint32_t check = 4321;
            weights.insert(weights.end(), reinterpret_cast<const uint8_t*>(&check),
                           reinterpret_cast<const uint8_t*>(&check) + 4);
            options.fp16Trailer = true;
        }
        const std::vector<uint8_t> container = testing::Pack(text, weights, options);

        LogRecorder log;
        auto engine = EngineFactory::Create();
        Config config = testing::ConfigFor(container, c.forwardType);
        config.outputNames = {"out"};
        ::testing::internal::CaptureStdout();
        ASSERT_EQ(engine->Init(config), 0) << log.All();
        ::testing::internal::GetCapturedStdout();
        EXPECT_TRUE(log.Has("UpdateModel from fp16 to fp32.", 0)) << log.All();

        std::vector<Tensor> inputs;
        ASSERT_EQ(engine->GetInputConfig(inputs), 0) << log.All();
        ASSERT_EQ(inputs.size(), 1u);
        ASSERT_EQ(inputs[0].h, net.h);
        ASSERT_EQ(inputs[0].w, net.w);
        ASSERT_EQ(inputs[0].c, net.c);
        ASSERT_EQ(inputs[0].dataType, DATA_FLOAT);

        // Largest amount by which the reference on the unrounded weights
        // misses the tolerance: positive, or the row could not tell whether
        // the engine ran the rounded weights.
        double unroundedExcess = -1.0;
        for (unsigned frame = 0; frame < 2; ++frame) {
            const std::vector<float> image =
                testing::RandomFloats(static_cast<size_t>(net.h) * net.w * net.c, 40 + frame);
            Tensor in;
            in.data = const_cast<float*>(image.data());
            in.layout = 1;
            in.dataType = inputs[0].dataType;
            in.h = inputs[0].h;
            in.w = inputs[0].w;
            in.c = inputs[0].c;
            ASSERT_EQ(engine->SetInput({in}), 0) << log.All();
            ASSERT_EQ(engine->Inference(), 0) << log.All();
            std::vector<Tensor> outputs;
            ASSERT_EQ(engine->GetOutput(&outputs), 0);
            ASSERT_EQ(outputs.size(), 1u);
            const Tensor& out = outputs[0];
            EXPECT_EQ(out.name, "out");
            ASSERT_EQ(out.h, net.outH);
            ASSERT_EQ(out.w, net.outW);
            ASSERT_EQ(out.c, net.outC);

            std::vector<double> magnitude;
            const std::vector<double> ref = net.reference(image, true, &magnitude);
            const std::vector<double> unrounded = net.reference(image, false, nullptr);
            ASSERT_EQ(ref.size(), static_cast<size_t>(net.outH) * net.outW * net.outC);
            const float* got = static_cast<const float*>(out.data);
            for (size_t i = 0; i < ref.size(); ++i) {
                const double tolerance = 1e-6 + 4e-6 * magnitude[i];
                ASSERT_NEAR(got[i], ref[i], tolerance) << i;
                unroundedExcess = std::max(unroundedExcess, std::fabs(unrounded[i] - ref[i]) - tolerance);
            }
        }
        EXPECT_GT(unroundedExcess, 0.0);
    }
}

// A damaged container never reaches the network: Init fails with 10 and the
// engine stays failed.
TEST(FacadeEndToEndTest, DamagedContainerStopsAtInit) {
    const testing::ConvInnerProductNet net(4);
    nnpack::ContainerOptions options;
    options.fp16 = true;
    std::vector<uint8_t> container = testing::Pack(net.text, net.Weights(), options);
    container[container.size() / 2] ^= 0x04;
    LogRecorder log;
    auto engine = EngineFactory::Create();
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(engine->Init(testing::ConfigFor(container)), 10);
    ::testing::internal::GetCapturedStdout();
    std::vector<Tensor> inputs;
    EXPECT_EQ(engine->GetInputConfig(inputs), 10);
}

}  // namespace
}  // namespace VEXONN
