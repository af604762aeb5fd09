#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "inference/core/HalfFloat.h"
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

// A caller's whole road: a container with half-float weights behind the
// fp16 marker, Create, Init, GetInputConfig, then per frame SetInput,
// Inference, GetOutput, compared with the computation in double precision on
// the weights as the container holds them.
TEST(FacadeEndToEndTest, HalfFloatContainerRunsLikeItsReference) {
    SmallNet net;
    const struct {
        const char* name;
        int32_t forwardType;
        bool trailer;
    } cases[] = {
        {"CPU", FORWARD_CPU, false},
        {"Auto (METAL text path)", FORWARD_AUTO, false},
        {"CPU with a checked weight trailer", FORWARD_CPU, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = net.text;
        std::vector<uint8_t> weights = net.Weights();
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
        ASSERT_EQ(inputs[0].h, SmallNet::kH);
        ASSERT_EQ(inputs[0].w, SmallNet::kW);
        ASSERT_EQ(inputs[0].c, SmallNet::kIn);
        ASSERT_EQ(inputs[0].dataType, DATA_FLOAT);

        for (unsigned frame = 0; frame < 2; ++frame) {
            const int pixels = SmallNet::kH * SmallNet::kW;
            const std::vector<float> image = testing::RandomFloats(static_cast<size_t>(pixels) * SmallNet::kIn, 40 + frame);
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
            ASSERT_EQ(out.h, SmallNet::kH);
            ASSERT_EQ(out.w, SmallNet::kW);
            ASSERT_EQ(out.c, SmallNet::kOut);

            const std::vector<double> mid = brevalto::testing::ReferenceGemm(
                image, ThroughHalf(net.w1), ThroughHalf(net.b1), pixels, SmallNet::kIn, SmallNet::kMid, 1);
            const std::vector<double> ref =
                brevalto::testing::ReferenceGemm(std::vector<float>(mid.begin(), mid.end()), ThroughHalf(net.w2),
                                                 ThroughHalf(net.b2), pixels, SmallNet::kMid, SmallNet::kOut, 0);
            const float* got = static_cast<const float*>(out.data);
            for (size_t i = 0; i < ref.size(); ++i) ASSERT_NEAR(got[i], ref[i], 1e-5) << i;
        }
    }
}

// A damaged container never reaches the network: Init fails with 10 and the
// engine stays failed.
TEST(FacadeEndToEndTest, DamagedContainerStopsAtInit) {
    SmallNet net;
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
