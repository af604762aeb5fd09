#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "inference/core/Thrustor.h"
#include "nn_interface/NNInterfaceImpl/src/QirNetwork/QirNetWork.h"
#include "nn_interface/NNInterfaceImpl/src/VexoNNInternalConfig.h"
#include "nn_interface/tests/FacadeTestSupport.h"

namespace VEXONN {
namespace {

using testing::LogRecorder;
using testing::SmallNet;

// A weightless network: the text decides everything.
const std::string kReluBody = "1 1\nDataV2 img 1 2 2 1 4 0 0\nRelu r img out\n";

void SetWeights(VexoNNInternalConfig& config, const std::vector<uint8_t>& bytes) {
    config.weights = ByteArray(new uint8_t[bytes.size() + 1]);
    if (!bytes.empty()) std::memcpy(config.weights.get(), bytes.data(), bytes.size());
    config.weightsSize = bytes.size();
}

// Builds `text` under `type`; returns the result and what the run object printed.
int Create(QirNetWork& net, VexoNNInternalConfig& config, const std::string& text, int32_t type,
           std::string* printed = nullptr) {
    config.netText = text;
    config.forwardType = static_cast<ForwardType>(type);
    ::testing::internal::CaptureStdout();
    const int rc = net.CreateNetwork(config);
    const std::string out = ::testing::internal::GetCapturedStdout();
    if (printed) *printed = out;
    return rc;
}

TEST(QirNetWorkTest, TextIsPreparedByForwardTypeAndFirstLetter) {
    const struct {
        const char* name;
        std::string text;
        int32_t type;
        int rc;
        std::string keptText;  // what the configuration holds afterwards
        const char* printed;   // a line the run object prints for the text it got
    } cases[] = {
        // "D" and three characters: the CPU path builds from the fifth on.
        {"D prefix on CPU", "DAB\nC\n" + kReluBody, FORWARD_CPU, 0, "C\n" + kReluBody, nullptr},
        // The Metal path builds it whole: "C" is then read as the count line.
        {"D prefix on METAL", "DAB\nC\n" + kReluBody, FORWARD_METAL, 3, "DAB\nC\n" + kReluBody, "config error!!! C"},
        {"D letter line on METAL", "D\n" + kReluBody, FORWARD_METAL, 0, "D\n" + kReluBody, nullptr},
        {"D letter line on CPU", "D\n" + kReluBody, FORWARD_CPU, 3, kReluBody.substr(2), nullptr},
        // Metal puts a "C" line in front of texts that do not start with one.
        {"A text on METAL", "A\n" + kReluBody, FORWARD_METAL, 3, "A\n" + kReluBody, "config error!!! A"},
        {"A text on CPU", "A\n" + kReluBody, FORWARD_CPU, 0, "A\n" + kReluBody, nullptr},
        {"no letter on METAL", kReluBody, FORWARD_METAL, 0, kReluBody, nullptr},
        {"C text on METAL", "C\n" + kReluBody, FORWARD_METAL, 0, "C\n" + kReluBody, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LogRecorder log;
        VexoNNInternalConfig config;
        config.inputNames = {"img"};
        config.outputNames = {"out"};
        SetWeights(config, {});
        QirNetWork net;
        std::string printed;
        EXPECT_EQ(Create(net, config, c.text, c.type, &printed), c.rc) << printed << log.All();
        EXPECT_EQ(config.netText, c.keptText);
        if (c.printed) {
            EXPECT_NE(printed.find(c.printed), std::string::npos) << printed;
        }
        if (c.rc != 0) {
            EXPECT_TRUE(log.Has("brv CreateNet returns error -1.", 0)) << log.All();
        }
    }
}

TEST(QirNetWorkTest, WeightsAreReadWithinTheirSize) {
    SmallNet small;
    std::vector<uint8_t> weights = small.Weights();
    LogRecorder log;
    VexoNNInternalConfig config;
    SetWeights(config, std::vector<uint8_t>(weights.begin(), weights.end() - 4));
    QirNetWork net;
    EXPECT_EQ(Create(net, config, small.text, FORWARD_CPU), 3);
    VexoNNInternalConfig whole;
    SetWeights(whole, weights);
    QirNetWork good;
    EXPECT_EQ(Create(good, whole, small.text, FORWARD_CPU), 0) << log.All();
}

class QirNetWorkBuilt : public ::testing::Test {
protected:
    void SetUp() override {
        SetWeights(config_, small_.Weights());
        ASSERT_EQ(Create(net_, config_, small_.text, FORWARD_CPU), 0);
    }
    SmallNet small_;
    VexoNNInternalConfig config_;
    QirNetWork net_;
};

TEST_F(QirNetWorkBuilt, DescribesTheDefaultInputUnderAnEmptyName) {
    std::vector<Tensor> inputs;
    ASSERT_EQ(net_.GetInputConfig(inputs), 0);
    ASSERT_EQ(inputs.size(), 1u);
    const brevalto::LayerOutput blob = net_.thrustor().Extract("img");
    EXPECT_EQ(inputs[0].data, blob.data);
    EXPECT_EQ(inputs[0].name, "");
    EXPECT_EQ(inputs[0].layout, 1);
    EXPECT_EQ(inputs[0].dataType, DATA_FLOAT);
    EXPECT_EQ(inputs[0].n, 1);
    EXPECT_EQ(inputs[0].h, SmallNet::kH);
    EXPECT_EQ(inputs[0].w, SmallNet::kW);
    EXPECT_EQ(inputs[0].c, SmallNet::kIn);
    EXPECT_EQ(config_.inputNames, std::vector<std::string>{""});
}

TEST_F(QirNetWorkBuilt, NamedInputsWriteTheirEntriesOnly) {
    config_.inputNames = {"img"};
    std::vector<Tensor> inputs(3);
    for (auto& t : inputs) {
        t.fraction = 9;
        t.h = 77;
    }
    inputs[2].name = "keep";
    ASSERT_EQ(net_.GetInputConfig(inputs), 0);
    EXPECT_EQ(inputs[0].name, "img");
    EXPECT_EQ(inputs[0].h, SmallNet::kH);
    EXPECT_EQ(inputs[0].fraction, 9);  // inputs leave fraction alone
    EXPECT_EQ(inputs[1].h, 77);
    EXPECT_EQ(inputs[1].data, nullptr);
    EXPECT_EQ(inputs[2].h, 77);
    EXPECT_EQ(inputs[2].name, "keep");
}

TEST_F(QirNetWorkBuilt, InputDescriptionFailures) {
    LogRecorder log;
    std::vector<Tensor> twoUnnamed(2);
    EXPECT_EQ(net_.GetInputConfig(twoUnnamed), 5);
    EXPECT_TRUE(log.Has("Error: More than one unnamed tensors in in_tensors", 1)) << log.All();

    config_.inputNames = {"nowhere"};
    std::vector<Tensor> inputs;
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(net_.GetInputConfig(inputs), 3);
    ::testing::internal::GetCapturedStdout();

    QirNetWork unbound;
    EXPECT_EQ(unbound.GetInputConfig(inputs), 8);
    ASSERT_FALSE(log.lines.empty());
    EXPECT_EQ(log.lines.back().message.rfind("Error: NULL pointer in ", 0), 0u) << log.All();
}

TEST_F(QirNetWorkBuilt, SetInputCopiesWithinTheBlob) {
    std::vector<Tensor> described;
    ASSERT_EQ(net_.GetInputConfig(described), 0);
    float* blob = static_cast<float*>(described[0].data);
    const size_t count = static_cast<size_t>(described[0].GetDataCount());
    std::vector<float> image = testing::RandomFloats(count, 31);

    Tensor in = described[0];
    in.data = image.data();
    ASSERT_EQ(net_.SetInputBuffer({in}), 0);
    EXPECT_EQ(std::memcmp(blob, image.data(), count * 4), 0);

    // The blob's own memory: nothing to copy, so not even the size matters.
    Tensor own = described[0];
    own.h = 1000;
    EXPECT_EQ(net_.SetInputBuffer({own}), 0);
    EXPECT_EQ(std::memcmp(blob, image.data(), count * 4), 0);

    LogRecorder log;
    std::vector<float> big(count * 2, 5.0f);
    Tensor oversize = in;
    oversize.data = big.data();
    oversize.h *= 2;
    EXPECT_EQ(net_.SetInputBuffer({oversize}), 5);
    EXPECT_EQ(std::memcmp(blob, image.data(), count * 4), 0);
    EXPECT_FALSE(log.lines.empty());
    // Dimensions whose product would wrap 64 bits, or a negative one.
    Tensor wrapping = oversize;
    wrapping.n = wrapping.h = wrapping.w = wrapping.c = 1 << 30;
    EXPECT_EQ(net_.SetInputBuffer({wrapping}), 5);
    Tensor negative = oversize;
    negative.h = -2;
    negative.w = -3;
    EXPECT_EQ(net_.SetInputBuffer({negative}), 5);
    EXPECT_EQ(std::memcmp(blob, image.data(), count * 4), 0);

    Tensor nullData = in;
    nullData.data = nullptr;
    EXPECT_EQ(net_.SetInputBuffer({nullData}), 8);
    EXPECT_TRUE(log.Has("input tensor has null pointer data address.", 1));
    Tensor badType = in;
    badType.dataType = DATA_DOUBLE;
    EXPECT_EQ(net_.SetInputBuffer({badType}), 5);
    EXPECT_TRUE(log.Has("Error: input tensor data type error:6", 1));
    Tensor missing = in;
    missing.name = "nowhere";
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(net_.SetInputBuffer({missing}), 5);
    ::testing::internal::GetCapturedStdout();
    EXPECT_TRUE(log.Has("Failed to find tensor.name nowhere in the model.", 1)) << log.All();
    EXPECT_EQ(net_.SetInputBuffer({}), 0);
}

TEST(QirNetWorkTest, OneCallCopiesEveryTensorWithTheFirstTensorsWidth) {
    VexoNNInternalConfig config;
    SetWeights(config, {});
    QirNetWork net;
    ASSERT_EQ(Create(net, config,
                     "C\n2 1\nDataV2 a 1 1 2 2 4 0 0\nDataV2 b 1 1 2 2 4 0 0\nRelu r a out\n", FORWARD_CPU),
              0);
    std::vector<float> av = {1, 2, 3, 4}, bv = {5, 6, 7, 8};
    Tensor a;
    a.name = "a";
    a.dataType = DATA_FLOAT;
    a.w = 2;
    a.c = 2;
    a.data = av.data();
    Tensor b = a;
    b.name = "b";
    b.dataType = DATA_FIX8;  // copied with the width of the first type
    b.data = bv.data();
    ASSERT_EQ(net.SetInputBuffer({a, b}), 0);
    const brevalto::LayerOutput blob = net.thrustor().Extract("b");
    ASSERT_NE(blob.data, nullptr);
    EXPECT_EQ(std::vector<float>(static_cast<float*>(blob.data), static_cast<float*>(blob.data) + 4), bv);

    // A failing tensor stops the call; the ones before it are in.
    std::vector<float> a2 = {9, 9, 9, 9};
    a.data = a2.data();
    b.data = nullptr;
    EXPECT_EQ(net.SetInputBuffer({a, b}), 8);
    const brevalto::LayerOutput blobA = net.thrustor().Extract("a");
    EXPECT_EQ(std::vector<float>(static_cast<float*>(blobA.data), static_cast<float*>(blobA.data) + 4), a2);
}

TEST_F(QirNetWorkBuilt, OutputsByNameAndTheLastLayerByDefault) {
    std::vector<Tensor> outputs(5);
    ASSERT_EQ(net_.GetOutputBuffer(&outputs), 0);
    ASSERT_EQ(outputs.size(), 1u);  // no names: the last layer's output
    EXPECT_EQ(outputs[0].name, "");
    EXPECT_EQ(outputs[0].data, net_.thrustor().Extract("out").data);
    EXPECT_EQ(outputs[0].c, SmallNet::kOut);
    EXPECT_EQ(outputs[0].dataType, DATA_FLOAT);

    VexoNNInternalConfig named;
    named.outputNames = {"c1", "missing"};
    SetWeights(named, small_.Weights());
    QirNetWork net;
    ASSERT_EQ(Create(net, named, small_.text, FORWARD_CPU), 0);
    ::testing::internal::CaptureStdout();
    ASSERT_EQ(net.GetOutputBuffer(&outputs), 0);
    ::testing::internal::GetCapturedStdout();
    ASSERT_EQ(outputs.size(), 2u);
    EXPECT_EQ(outputs[0].name, "c1");
    EXPECT_NE(outputs[0].data, nullptr);
    EXPECT_EQ(outputs[0].c, SmallNet::kMid);
    EXPECT_EQ(outputs[1].name, "missing");
    EXPECT_EQ(outputs[1].data, nullptr);
    EXPECT_EQ(outputs[1].n * outputs[1].h * outputs[1].w * outputs[1].c, 0);
}

TEST_F(QirNetWorkBuilt, ReInferShapeHandsWidthThenHeightToTheRunObject) {
    ASSERT_EQ(net_.ReInferShape(480, 640), 0);
    const brevalto::LayerOutput in = net_.thrustor().Extract("img");
    EXPECT_EQ(in.width, 640);
    EXPECT_EQ(in.height, 480);
    std::vector<Tensor> tensors;
    EXPECT_EQ(net_.ReInferShape(tensors), 2);
    EXPECT_EQ(net_.Inference(), 0);
}

TEST(QirNetWorkTest, MetalDescriptionInfersShapesFirst) {
    SmallNet small;
    LogRecorder log;
    VexoNNInternalConfig config;
    SetWeights(config, small.Weights());
    QirNetWork net;
    ASSERT_EQ(Create(net, config, small.text, FORWARD_METAL), 0) << log.All();
    std::vector<Tensor> inputs;
    ASSERT_EQ(net.GetInputConfig(inputs), 0);
    EXPECT_TRUE(log.Has("Debug: Called ReInferShape to in order to generate shape info.", 0)) << log.All();
    EXPECT_EQ(inputs[0].w, SmallNet::kW);
    EXPECT_EQ(inputs[0].h, SmallNet::kH);
}

TEST(QirNetWorkTest, ErrorCodeMapAndUnbuiltRunObject) {
    EXPECT_EQ(QirErrorCodeMap(0), 0);
    for (int code : {-1, 1, 3, 100}) EXPECT_EQ(QirErrorCodeMap(code), 3) << code;
    QirNetWork unbuilt;
    EXPECT_EQ(unbuilt.Inference(), 3);
    EXPECT_EQ(unbuilt.ReInferShape(4, 4), 3);
}

}  // namespace
}  // namespace VEXONN
