#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "nn_interface/NNInterfaceImpl/src/CoreML/OQTMMProcessNN.h"
#include "nn_interface/NNInterfaceImpl/src/VexoNNEngine.h"
#include "nn_interface/tests/CoreMLTestSupport.h"
#include "platform/corevideo/PixelBuffer.h"

namespace VEXONN::testing {
namespace {

class OQTMMProcessNNTest : public CoreMLWorld {
protected:
    PointwiseNet conv{2, 3, 4, 2};
    std::shared_ptr<OQTMMProcessNN> LoadConv() {
        const std::string path = WriteModel(
            "conv.mlmodel", Description({ArrayFeature("img", {1, 4, 2, 3})}, {ArrayFeature("out", {1, 2, 2, 3})}),
            conv.Container());
        return OQTMMProcessNN::initWithURL(path, "conv");
    }
};

TEST_F(OQTMMProcessNNTest, InputsAreDescribedByRank) {
    // Seven inputs of ranks 1 to 6 (and the classic image-sized one); the
    // network only needs the blobs to exist.
    std::string text = "C\n7 1\n";
    for (const char* n : {"r1", "r2", "r3", "r4", "r5", "r6", "big"}) text += std::string("DataV2 ") + n + " 1 1 1 1 4 0 0\n";
    text += "Convolution out 1 1 1 1 1 0 0 1 0 4 0 4 0 4 0 r1 out\n";
    std::vector<uint8_t> w;
    Append(w, {0.5f, 0.25f});
    const std::string path = WriteModel(
        "ranks.mlmodel",
        Description({ArrayFeature("r1", {4}), ArrayFeature("r2", {2, 3}), ArrayFeature("r3", {2, 3, 5}),
                     ArrayFeature("r4", {6, 2, 3, 5}), ArrayFeature("r5", {7, 6, 2, 3, 5}),
                     ArrayFeature("r6", {1, 1, 1, 2, 3, 5}), ArrayFeature("big", {1, 3, 224, 224})},
                    {ArrayFeature("out", {1})}),
        Pack(text, w));
    auto p = OQTMMProcessNN::initWithURL(path, "");
    ASSERT_TRUE(p) << CoreMLAll();
    std::vector<VexoCoreML::Tensor> in;
    EXPECT_EQ(p->GetInputConfig(in), 8);
    ASSERT_EQ(in.size(), 7u);
    const struct {
        int batch, channel, height, width;
    } want[] = {{1, 4, 1, 1}, {1, 2, 3, 1}, {1, 2, 3, 5}, {6, 2, 3, 5}, {6, 2, 3, 5}, {1, 0, 0, 0}, {1, 3, 224, 224}};
    for (size_t i = 0; i < 7; ++i) {
        EXPECT_EQ(in[i].batch, want[i].batch) << i;
        EXPECT_EQ(in[i].channel, want[i].channel) << i;
        EXPECT_EQ(in[i].height, want[i].height) << i;
        EXPECT_EQ(in[i].width, want[i].width) << i;
        EXPECT_EQ(in[i].isNHWC, 0);
        EXPECT_EQ(in[i].dataType, 0x10020);
    }
    EXPECT_EQ(in[5].name, "r6");
    EXPECT_EQ(p->inputDataArr()[6].strides, (std::vector<int64_t>{150528, 50176, 224, 1}));
    // An empty name is not logged; a given one is.
    EXPECT_EQ(CoreMLLines("model name:"), 0) << CoreMLAll();
    EXPECT_EQ(CoreMLLines("-[OQTMMProcessNN initWithURL:withName:] -- straint:"), 7) << CoreMLAll();

    // Through the facade the unsupported rank is a bad configuration, and the
    // caller's list is emptied.
    auto engine = EngineFactory::Create();
    Config config;
    config.forwardType = FORWARD_COREML;
    config.modelBuffer = reinterpret_cast<const uint8_t*>(path.c_str());
    config.modelSize = static_cast<int32_t>(path.size() + 1);
    ASSERT_EQ(engine->Init(config), 0);
    std::vector<Tensor> described(2);
    EXPECT_EQ(engine->GetInputConfig(described), 5);
    EXPECT_TRUE(described.empty());
}

TEST_F(OQTMMProcessNNTest, ChannelsLastInputIsCopiedChannelsFirst) {
    auto p = LoadConv();
    ASSERT_TRUE(p);
    EXPECT_EQ(CoreMLLines("model name:conv"), 1) << CoreMLAll();
    std::vector<float> hwc(24);
    for (size_t i = 0; i < hwc.size(); ++i) hwc[i] = static_cast<float>(i);
    VexoCoreML::Tensor t;
    t.isNHWC = 1;
    t.height = 2;
    t.width = 3;
    t.channel = 4;
    t.data = hwc.data();
    ASSERT_EQ(p->SetInputBufferArr({t}), 0);
    const std::vector<float> chw = HwcToChw(hwc, 2, 3, 4);
    EXPECT_EQ(std::memcmp(p->dataBuff(), chw.data(), 96), 0);
    EXPECT_FALSE(p->isNCHW());
    ASSERT_EQ(p->Inference(), 0);
    VexoCoreML::Tensor out;
    p->GetOutputBuffer(&out);
    EXPECT_EQ(out.isNHWC, 1);
    EXPECT_EQ(out.channel, 2);
    const auto want = ChwToHwc(conv.ReferenceCHW(chw), 2, 3, 2);
    for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(static_cast<float*>(out.data)[i], want[i], 1e-4f);
}

TEST_F(OQTMMProcessNNTest, BadInputsAreRefusedWithThree) {
    auto p = LoadConv();
    ASSERT_TRUE(p);
    std::vector<float> data(24);
    auto record = [&](int nhwc, int h, int w, int c, int64_t type = 0x10020) {
        VexoCoreML::Tensor t;
        t.isNHWC = nhwc;
        t.height = h;
        t.width = w;
        t.channel = c;
        t.dataType = type;
        t.data = data.data();
        return t;
    };
    const struct {
        const char* what;
        std::vector<VexoCoreML::Tensor> records;
    } cases[] = {
        {"smaller than the model reads", {record(0, 2, 3, 3)}},
        {"more records than inputs", {record(0, 2, 3, 4), record(0, 2, 3, 4)}},
        {"unknown element type", {record(1, 2, 3, 4, 0)}},
        {"growth past any size", {record(1, INT_MAX, INT_MAX, INT_MAX)}},
        {"negative dimension", {record(1, -2, 3, 4)}},
    };
    for (const auto& c : cases) {
        coremlLog.clear();
        EXPECT_EQ(p->SetInputBufferArr(c.records), 3) << c.what;
        EXPECT_GE(CoreMLLines("inputArray alloc failed"), 1) << c.what;
    }
    EXPECT_EQ(p->SetInputBufferArr({}), 0);
    EXPECT_EQ(OQTMMProcessNN::getBitWideFromDataType(0x10020), 4);
    EXPECT_EQ(OQTMMProcessNN::getBitWideFromDataType(0x20020), 4);
    EXPECT_EQ(OQTMMProcessNN::getBitWideFromDataType(0x10040), 8);
    EXPECT_EQ(OQTMMProcessNN::initWithConfig(VexoCoreMLConfig()), nullptr);
}

TEST_F(OQTMMProcessNNTest, ANewHandOverReplacesOneNotYetPredicted) {
    auto p = LoadConv();
    ASSERT_TRUE(p);
    // A small channels-last hand-over, then a larger one that grows the
    // scratch buffer: the prediction must use the second.
    std::vector<float> small(24, 100.0f);
    VexoCoreML::Tensor a;
    a.isNHWC = 1;
    a.height = 2;
    a.width = 3;
    a.channel = 4;
    a.data = small.data();
    ASSERT_EQ(p->SetInputBufferArr({a}), 0);
    std::vector<float> big = RandomFloats(2 * 3 * 40, 14);
    for (size_t i = 0; i < 24; ++i) big[i] = static_cast<float>(i);
    VexoCoreML::Tensor b = a;
    b.channel = 40;  // declares more than the model reads
    b.data = big.data();
    ASSERT_EQ(p->SetInputBufferArr({b}), 0);
    ASSERT_EQ(p->Inference(), 0);
    VexoCoreML::Tensor out;
    p->GetOutputBuffer(&out);
    // The model reads the first 24 channels-first elements of the converted data.
    const std::vector<float> converted = HwcToChw(big, 2, 3, 40);
    const auto want = ChwToHwc(conv.ReferenceCHW(std::vector<float>(converted.begin(), converted.begin() + 24)), 2, 3, 2);
    for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(static_cast<float*>(out.data)[i], want[i], 1e-4f) << i;
}

TEST_F(OQTMMProcessNNTest, TwoChannelsLastInputsInOneHandOverAreRefused) {
    const std::string text = "C\n2 1\nDataV2 a 1 2 2 3 4 0 0\nDataV2 b 1 2 2 3 4 0 0\nEltwise out a b out 4 0 0\n";
    const std::string path = WriteModel(
        "sum.mlmodel",
        Description({ArrayFeature("a", {3, 2, 2}), ArrayFeature("b", {3, 2, 2})}, {ArrayFeature("out", {3, 2, 2})}),
        Pack(text, {}));
    auto p = OQTMMProcessNN::initWithURL(path, nullptr);
    ASSERT_TRUE(p) << CoreMLAll();
    std::vector<float> a = RandomFloats(12, 1), b = RandomFloats(12, 2);
    VexoCoreML::Tensor ta;
    ta.isNHWC = 1;
    ta.height = 2;
    ta.width = 2;
    ta.channel = 3;
    ta.data = a.data();
    VexoCoreML::Tensor tb = ta;
    tb.data = b.data();
    EXPECT_EQ(p->SetInputBufferArr({ta, tb}), 3);
    EXPECT_EQ(CoreMLLines("only one channels-last input per prediction"), 1) << CoreMLAll();
    // One channels-last and one channels-first input are fine.
    tb.isNHWC = 0;
    ASSERT_EQ(p->SetInputBufferArr({ta, tb}), 0);
    ASSERT_EQ(p->Inference(), 0) << CoreMLAll();
    VexoCoreML::Tensor out;
    p->GetOutputBuffer(&out);
    EXPECT_TRUE(p->isNCHW());
    const std::vector<float> achw = HwcToChw(a, 2, 2, 3);
    for (size_t i = 0; i < 12; ++i) EXPECT_NEAR(static_cast<float*>(out.data)[i], achw[i] + b[i], 1e-5f) << i;
}

TEST_F(OQTMMProcessNNTest, SingleInputEntryFeedsThePrediction) {
    auto p = LoadConv();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->shape(), (std::vector<int64_t>{1, 4, 2, 3}));
    EXPECT_EQ(p->stride(), (std::vector<int64_t>{24, 6, 3, 1}));
    std::vector<float> chw = RandomFloats(24, 8);
    ASSERT_EQ(p->SetInputBuffer("img", chw.data(), 2, 3, 4, 0x10020, true), 0);
    ASSERT_EQ(p->Inference(), 0) << CoreMLAll();
    VexoCoreML::Tensor out;
    p->GetOutputBuffer(&out);
    EXPECT_EQ(out.isNHWC, 0);
    const auto want = conv.ReferenceCHW(chw);
    for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(static_cast<float*>(out.data)[i], want[i], 1e-4f);
    EXPECT_EQ(p->SetInputBuffer("img", chw.data(), 1, 1, 1, 0x10020, true), 3);
}

TEST_F(OQTMMProcessNNTest, PixelBuffersInAndOut) {
    PointwiseNet net(2, 2, 3, 3);
    const std::string path = WriteModel(
        "img2img.mlmodel", Description({ImageFeature("image", 2, 2)}, {ImageFeature("styled", 2, 2)}), net.Container());
    auto p = OQTMMProcessNN::initWithURL(path, nullptr);
    ASSERT_TRUE(p) << CoreMLAll();
    EXPECT_EQ(CoreMLLines("model name:(null)"), 1);
    EXPECT_EQ(CoreMLLines("-- type:1111970369"), 1) << CoreMLAll();

    platform::cv::PixelBuffer* pb = platform::cv::PixelBuffer::create(2, 2, platform::cv::kPixelFormat32BGRA);
    pb->lock();
    std::memset(pb->baseAddress(), 1, pb->bytesPerRow() * 2);
    pb->unlock();
    ASSERT_EQ(p->SetInputPixelBuffer("image", pb), 0);
    // A null buffer is refused and the one already given stays.
    EXPECT_EQ(p->SetInputPixelBuffer("image", nullptr), 6);
    EXPECT_EQ(p->inputBuffer(), pb);
    ASSERT_EQ(p->Inference(), 0) << CoreMLAll();
    EXPECT_EQ(p->inputBuffer(), nullptr);
    EXPECT_EQ(pb->retainCount(), 1);
    VexoCoreML::Tensor out;
    p->GetOutputBuffer(&out);
    EXPECT_EQ(out.dataType, VexoCoreML::kPixelBufferDataType);
    EXPECT_EQ(out.width, 1);
    auto* result = static_cast<platform::cv::PixelBuffer*>(out.data);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->width(), 2);
    // Channel k of the output: bias + sum of weights (all inputs are 1), clamped.
    result->lock(platform::cv::kLockReadOnly);
    for (int k = 0; k < 3; ++k) {
        const float v = net.bias[k] + net.weights[k * 3] + net.weights[k * 3 + 1] + net.weights[k * 3 + 2];
        EXPECT_EQ(static_cast<const uint8_t*>(result->baseAddress())[k], std::lround(std::min(255.0f, std::max(0.0f, v))));
    }
    result->unlock(platform::cv::kLockReadOnly);
    pb->release();
}

}  // namespace
}  // namespace VEXONN::testing

namespace VEXONN::testing {
namespace {

TEST_F(OQTMMProcessNNTest, ImageInputsSkipExtendedPixels) {
    PointwiseNet net(2, 2, 3, 1);
    const std::string path = WriteModel(
        "img.mlmodel", Description({ImageFeature("image", 2, 2)}, {ArrayFeature("out", {1, 2, 2})}), net.Container());
    auto p = OQTMMProcessNN::initWithURL(path, nullptr);
    ASSERT_TRUE(p) << CoreMLAll();
    platform::cv::ExtendedPixels ext;
    ext.left = ext.top = ext.right = ext.bottom = 2;
    platform::cv::PixelBuffer* pb = platform::cv::PixelBuffer::create(2, 2, platform::cv::kPixelFormat32BGRA, ext);
    ASSERT_NE(pb, nullptr);
    pb->lock();
    auto* base = static_cast<uint8_t*>(pb->baseAddress());
    std::memset(base, 200, pb->bytesPerRow() * 6);  // the border
    std::vector<float> chw(12);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            for (int k = 0; k < 4; ++k) {
                const uint8_t v = static_cast<uint8_t>(1 + y * 8 + x * 4 + k);
                base[(y + 2) * pb->bytesPerRow() + (x + 2) * 4 + k] = v;
                if (k < 3) chw[(k * 2 + y) * 2 + x] = v;
            }
    pb->unlock();
    ASSERT_EQ(p->SetInputPixelBuffer("image", pb), 0);
    ASSERT_EQ(p->Inference(), 0) << CoreMLAll();
    VexoCoreML::Tensor out;
    p->GetOutputBuffer(&out);
    const auto want = net.ReferenceCHW(chw);  // one channel: both layouts agree
    for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(static_cast<float*>(out.data)[i], want[i], 1e-3f) << i;
    pb->release();
}

}  // namespace
}  // namespace VEXONN::testing
