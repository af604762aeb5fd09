#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "nn_interface/NNInterfaceImpl/src/NetworkFactory.h"
#include "nn_interface/NNInterfaceImpl/src/VexoNNEngine.h"
#include "nn_interface/NNInterfaceImpl/src/VexoNNEngineImpl.h"
#include "nn_interface/NNInterfaceImpl/src/VexoNNInternalConfig.h"
#include "nn_interface/NNInterfaceImpl/src/VexoNNLog.h"
#include "nn_interface/NNInterfaceImpl/src/VexoNNTensor.h"
#include "nn_interface/NNInterfaceImpl/src/VexoNNUtils.h"
#include "nn_interface/tests/FacadeTestSupport.h"

namespace VEXONN {
namespace {

using testing::ConfigFor;
using testing::LogRecorder;
using testing::Pack;
using testing::SmallNet;

class VexoNNEngineTest : public ::testing::Test {
protected:
    void SetUp() override { container_ = Pack(net_.text, net_.Weights()); }
    // Init writes its version line to standard output; keep it out of the
    // test log.
    static int QuietInit(VexoNNEngine& engine, const Config& config) {
        ::testing::internal::CaptureStdout();
        const int rc = engine.Init(config);
        ::testing::internal::GetCapturedStdout();
        return rc;
    }
    SmallNet net_;
    std::vector<uint8_t> container_;
};

TEST_F(VexoNNEngineTest, BadModelBufferIsRefusedWithoutSticking) {
    LogRecorder log;
    auto engine = EngineFactory::Create();
    Config nullBuffer = ConfigFor(container_);
    nullBuffer.modelBuffer = nullptr;
    EXPECT_EQ(QuietInit(*engine, nullBuffer), 5);
    Config zeroSize = ConfigFor(container_);
    zeroSize.modelSize = 0;
    EXPECT_EQ(QuietInit(*engine, zeroSize), 5);
    Config negative = ConfigFor(container_);
    negative.modelSize = -3;
    EXPECT_EQ(QuietInit(*engine, negative), 5);
    EXPECT_TRUE(log.Has("config error: model buffer is null((nil)) or model buffer size is invalid(" +
                            std::to_string(container_.size()) + ").",
                        1))
        << log.All();
    EXPECT_EQ(QuietInit(*engine, ConfigFor(container_)), 0) << log.All();
    EXPECT_EQ(engine->GetForwardType(), FORWARD_CPU);
}

TEST_F(VexoNNEngineTest, InternalConfigMapsGpuAutoAndCoreMLToMetal) {
    const struct {
        int32_t in, out;
    } cases[] = {{0, 0}, {1, 5}, {2, 2}, {3, 3}, {4, 5}, {5, 5}, {6, 6}, {9, 9}, {10, 5}, {42, 42}};
    for (const auto& c : cases) {
        Config config;
        config.forwardType = static_cast<ForwardType>(c.in);
        config.outputNames = {"x"};
        const VexoNNInternalConfig internal(config);
        EXPECT_EQ(internal.forwardType, c.out) << c.in;
        EXPECT_EQ(internal.outputNames, config.outputNames);
    }
}

TEST_F(VexoNNEngineTest, AutoAndGpuRunOnTheMetalTextPath) {
    for (int32_t type : {FORWARD_AUTO, FORWARD_GPU}) {
        LogRecorder log;
        auto engine = EngineFactory::Create();
        EXPECT_EQ(QuietInit(*engine, ConfigFor(container_, type)), 0) << log.All();
        EXPECT_TRUE(log.Has("Run VexoNN with METAL forward type.", 0)) << log.All();
        // No GPU runtime is registered here: the network runs on the CPU,
        // and the engine says so.
        EXPECT_EQ(engine->GetForwardType(), FORWARD_CPU);
    }
}

TEST_F(VexoNNEngineTest, ForwardTypeWithoutBackEndFailsInitAndLaterCallsFindNoNet) {
    LogRecorder log;
    auto engine = EngineFactory::Create();
    EXPECT_EQ(QuietInit(*engine, ConfigFor(container_, FORWARD_CUDA)), 8);
    EXPECT_TRUE(log.Has("Run VexoNN with CUDA forward type.", 0)) << log.All();
    EXPECT_TRUE(log.Has("Invalid forward type 9", 1)) << log.All();
    EXPECT_TRUE(log.Has("Failed to CreateNetwork of config type:9", 1)) << log.All();
    // 8 was not stored: the next call reaches the missing back end.
    std::vector<Tensor> inputs(1);
    EXPECT_EQ(engine->SetInput(inputs), 8);
    EXPECT_TRUE(log.Has("Error net_ is nullptr in SetInput.\n", 1)) << log.All();
    std::vector<Tensor> outputs;
    EXPECT_EQ(engine->GetOutput(&outputs), 8);
    EXPECT_EQ(engine->ReInferShape(4, 4), 8);
    EXPECT_TRUE(log.Has("Error net_ is nullptr in ReInferShape.\n", 1)) << log.All();
}

TEST_F(VexoNNEngineTest, DisplayNamesOfEveryForwardType) {
    const char* expected[] = {"CPU", "GPU", "DSP", "NPU", "Auto", "METAL", "GPU", "GPU", "GPU", "CUDA", "CoreML"};
    for (int32_t type = 0; type <= 11; ++type) {
        LogRecorder log;
        VexoNNInternalConfig config;
        config.forwardType = static_cast<ForwardType>(type);
        const auto net = NetworkFactory::CreateNetwork(config);
        const std::string name = type <= 10 ? expected[type] : "NotSupportedForwardType";
        EXPECT_TRUE(log.Has("Run VexoNN with " + name + " forward type.", 0)) << log.All();
        EXPECT_EQ(net != nullptr, type == 0 || type == 5 || type == 10) << type;
        const bool invalid = !(type == 0 || type == 3 || type == 5 || type == 6 || type == 10);
        EXPECT_EQ(log.Has("Invalid forward type " + std::to_string(type), 1), invalid) << type;
    }
}

TEST_F(VexoNNEngineTest, StoredFailureBlocksEveryLaterCallIncludingInit) {
    LogRecorder log;
    auto engine = EngineFactory::Create();
    std::vector<uint8_t> broken = container_;
    broken[0] = 'X';  // bad magic
    EXPECT_EQ(QuietInit(*engine, ConfigFor(broken)), 10);
    EXPECT_TRUE(log.Has("disassemble failed with error 10.", 1)) << log.All();

    std::vector<Tensor> tensors(1);
    const struct {
        const char* name;
        std::function<int()> call;
    } calls[] = {
        {"Init", [&] { return QuietInit(*engine, ConfigFor(container_)); }},
        {"SetInput", [&] { return engine->SetInput(tensors); }},
        {"GetInputConfig", [&] { return engine->GetInputConfig(tensors); }},
        {"Inference", [&] { return engine->Inference(); }},
        {"ReInferShape", [&] { return engine->ReInferShape(2, 3); }},
        {"ReInferShape", [&] { return engine->ReInferShape(tensors); }},
        {"GetOutput", [&] { return engine->GetOutput(&tensors); }},
        {"SetAsyncOutputListener",
         [&] { return engine->SetAsyncOutputListener(std::make_shared<VexoNNAsyncOutputListener>()); }},
    };
    for (const auto& c : calls) {
        log.lines.clear();
        EXPECT_EQ(c.call(), 10) << c.name;
        EXPECT_TRUE(log.Has(std::string("Error 10 is not processed yet in ") + c.name + ".\n", 1))
            << c.name << "\n" << log.All();
    }
}

TEST_F(VexoNNEngineTest, ReleaseMakesEveryCallFailWithFour) {
    LogRecorder log;
    auto engine = EngineFactory::Create();
    ASSERT_EQ(QuietInit(*engine, ConfigFor(container_)), 0) << log.All();
    engine->Release();
    std::vector<Tensor> tensors;
    EXPECT_EQ(engine->Inference(), 4);
    EXPECT_EQ(engine->SetInput(tensors), 4);
    EXPECT_EQ(engine->GetInputConfig(tensors), 4);
    EXPECT_EQ(engine->GetOutput(&tensors), 4);
    EXPECT_EQ(engine->ReInferShape(2, 3), 4);
    EXPECT_EQ(QuietInit(*engine, ConfigFor(container_)), 4);
    EXPECT_TRUE(log.Has("Error 4 is not processed yet in Inference.\n", 1)) << log.All();
}

TEST_F(VexoNNEngineTest, FailedGetOutputDoesNotBlockTheNext) {
    LogRecorder log;
    auto engine = EngineFactory::Create();
    ASSERT_EQ(QuietInit(*engine, ConfigFor(container_)), 0) << log.All();
    EXPECT_EQ(engine->GetOutput(nullptr), 5);
    EXPECT_TRUE(log.Has("input param out_tensors is a nullptr.", 1)) << log.All();
    std::vector<Tensor> outputs;
    EXPECT_EQ(engine->GetOutput(&outputs), 0);
    EXPECT_EQ(engine->Inference(), 0);
}

TEST_F(VexoNNEngineTest, ListenerSwitchesSetInputAndInference) {
    LogRecorder log;
    auto engine = EngineFactory::Create();
    Config config = ConfigFor(container_);
    config.outputNames = {"out"};
    ASSERT_EQ(QuietInit(*engine, config), 0) << log.All();
    std::vector<Tensor> inputs;
    ASSERT_EQ(engine->GetInputConfig(inputs), 0) << log.All();
    std::vector<float> image = testing::RandomFloats(SmallNet::kH * SmallNet::kW * SmallNet::kIn, 21);
    Tensor in = inputs[0];
    in.data = image.data();
    ASSERT_EQ(engine->SetInput({in}), 0);
    ASSERT_EQ(engine->Inference(), 0);
    std::vector<Tensor> outputs;
    ASSERT_EQ(engine->GetOutput(&outputs), 0);
    ASSERT_EQ(outputs.size(), 1u);
    const size_t count = static_cast<size_t>(outputs[0].GetDataCount());
    const std::vector<float> before(static_cast<float*>(outputs[0].data), static_cast<float*>(outputs[0].data) + count);

    EXPECT_EQ(engine->SetAsyncOutputListener(std::make_shared<VexoNNAsyncOutputListener>()), 0);
    EXPECT_EQ(engine->Inference(), 0);
    ASSERT_EQ(engine->GetOutput(&outputs), 0);
    const std::vector<float> after(static_cast<float*>(outputs[0].data), static_cast<float*>(outputs[0].data) + count);
    EXPECT_EQ(before, after);
    // The input still reaches the back end, but the caller is told that
    // synchronous input is not the way while a listener is set.
    std::vector<float> other = testing::RandomFloats(image.size(), 22);
    in.data = other.data();
    EXPECT_EQ(engine->SetInput({in}), 2);
    // 2 was not stored: the engine still works once the listener is gone.
    EXPECT_EQ(engine->SetAsyncOutputListener(nullptr), 0);
    EXPECT_EQ(engine->Inference(), 0);
}

TEST_F(VexoNNEngineTest, WithoutCallbackOnlyTheVersionLineIsPrinted) {
    Config::mLogCallback = nullptr;
    auto engine = EngineFactory::Create();
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(engine->Init(ConfigFor(container_)), 0);
    std::vector<Tensor> tensors;
    EXPECT_EQ(engine->GetInputConfig(tensors), 0);
    EXPECT_EQ(engine->GetOutput(nullptr), 5);  // logged on success of a callback only
    EXPECT_EQ(engine->Inference(), 0);
    const std::string out = ::testing::internal::GetCapturedStdout();
    const std::string err = ::testing::internal::GetCapturedStderr();
    // The run object prints its own lines (the device probe); of the facade's
    // only the version line appears.
    EXPECT_EQ(out.rfind("VexoNN::VexoNN version: 2.10.52.\n", 0), 0u) << out;
    EXPECT_EQ(out.find("VexoNN", 9), std::string::npos) << out;  // both are in "VexoNN::VexoNN"
    for (const char* facadeText : {"Run VexoNN", "UpdateModel", "out_tensors", "disassemble"})
        EXPECT_EQ(out.find(facadeText), std::string::npos) << out;
    EXPECT_EQ(err, "");
}

TEST_F(VexoNNEngineTest, ByteSizeByDataType) {
    const struct {
        int32_t type;
        int64_t bytes;
    } cases[] = {{0, 10}, {1, 10}, {2, 20}, {3, 20}, {4, 40}, {5, 20}, {6, 80}, {7, 0}, {-1, 0}};
    for (const auto& c : cases) {
        Tensor t;
        t.dataType = static_cast<DataType>(c.type);
        t.n = 1;
        t.h = 2;
        t.w = 5;
        t.c = 1;
        EXPECT_EQ(t.GetByteSize(), c.bytes) << c.type;
    }
    Tensor image;
    image.dataType = DATA_FLOAT;
    image.n = 1;
    image.h = 224;
    image.w = 224;
    image.c = 3;
    EXPECT_EQ(image.GetByteSize(), 602112);
    // The count is a 64-bit product.
    Tensor big;
    big.n = big.h = big.w = big.c = 1 << 10;
    EXPECT_EQ(big.GetDataCount(), int64_t{1} << 40);
}

TEST_F(VexoNNEngineTest, FolderPathsFromSystemSettings) {
    const struct {
        std::string first, second, ocl, aux, wantOcl, wantAux;
    } cases[] = {
        {"", "", ".", "", ".", ""},
        {"/first", "/second", ".", "", "/first", "/second"},
        {"/first", "/second", "", "./", "/first", "./"},
        {"/first", "", "./models", ".", "./models", "."},
    };
    for (const auto& c : cases) {
        VexoNNUtils::VexoNNSystemSettings({c.first, c.second});
        VexoNNEngineImpl engine;
        Config config = ConfigFor(container_);
        config.oclPath = c.ocl;
        config.auxPath = c.aux;
        EXPECT_EQ(QuietInit(engine, config), 0);
        EXPECT_EQ(engine.internalConfig().oclPath, c.wantOcl);
        EXPECT_EQ(engine.internalConfig().auxPath, c.wantAux);
        EXPECT_TRUE(engine.internalConfig().verifyModel);
    }
    VexoNNUtils::VexoNNSystemSettings({});
}

TEST_F(VexoNNEngineTest, CoreMLPathSkipsTheContainerReader) {
    LogRecorder log;
    const std::string path = "model.mlmodel";
    Config config;
    config.forwardType = FORWARD_COREML;
    config.modelBuffer = reinterpret_cast<const uint8_t*>(path.c_str());
    config.modelSize = static_cast<int32_t>(path.size() + 1);
    VexoNNEngineImpl engine;
    // The CoreML back end is made; the path names no model, so it fails to load.
    EXPECT_EQ(QuietInit(engine, config), 2);
    EXPECT_TRUE(log.Has("model is .mlmodel is using CoreML.\n", 1)) << log.All();
    EXPECT_TRUE(log.Has("Run VexoNN with CoreML forward type.", 0)) << log.All();
    EXPECT_EQ(engine.GetForwardType(), FORWARD_COREML);

    // Eight bytes or fewer go to the container reader.
    log.lines.clear();
    VexoNNEngineImpl small;
    config.modelSize = 8;
    EXPECT_EQ(QuietInit(small, config), 10);
    EXPECT_FALSE(log.Has("model is .mlmodel is using CoreML.\n")) << log.All();
}

// A back end that hands the model to the CPU back end, as a GPU back end
// without the device would.
class AskForCpu : public NetworkInterface {
public:
    int CreateNetwork(VexoNNInternalConfig& config) override {
        config.forwardType = FORWARD_CPU;
        return 7;
    }
    int SetInputBuffer(const std::vector<Tensor>&) override { return 0; }
    int Inference() override { return 0; }
    int ReInferShape(int32_t, int32_t) override { return 0; }
    int GetOutputBuffer(std::vector<Tensor>*) override { return 0; }
    int GetInputConfig(std::vector<Tensor>&) override { return 0; }
};

TEST_F(VexoNNEngineTest, BackEndAskingForTheCpuIsReplacedByIt) {
    LogRecorder log;
    NetworkFactory::OverrideForTesting(FORWARD_GPU_7, [] { return std::make_shared<AskForCpu>(); });
    auto engine = EngineFactory::Create();
    EXPECT_EQ(QuietInit(*engine, ConfigFor(container_, FORWARD_GPU_7)), 0) << log.All();
    EXPECT_TRUE(log.Has("Fallback to CPU assert(config.type:0 == 0)", 0)) << log.All();
    EXPECT_TRUE(log.Has("Run VexoNN with CPU forward type.", 0)) << log.All();
    EXPECT_EQ(engine->GetForwardType(), FORWARD_CPU);
    std::vector<Tensor> inputs;
    EXPECT_EQ(engine->GetInputConfig(inputs), 0);
    EXPECT_EQ(inputs.size(), 1u);

    // No second back end: 8, and the 7 stays with the engine.
    NetworkFactory::OverrideForTesting(FORWARD_CPU, [] { return std::shared_ptr<NetworkInterface>(); });
    auto second = EngineFactory::Create();
    EXPECT_EQ(QuietInit(*second, ConfigFor(container_, FORWARD_GPU_7)), 8);
    EXPECT_TRUE(log.Has("Failed to CreateNetwork of config type for second time:0", 1)) << log.All();
    EXPECT_EQ(second->Inference(), 7);
    NetworkFactory::OverrideForTesting(FORWARD_CPU, nullptr);
    NetworkFactory::OverrideForTesting(FORWARD_GPU_7, nullptr);
}

TEST(VexoNNUtilsTest, VersionsDeviceInfoAndLogChannels) {
    EXPECT_EQ(VexoNNUtils::GetVersion(), "2.10.52");
    EXPECT_EQ(GetVersion(),
              "2.10.52 // Warning:GetVersion() is deprecated and will be removed in next version. Please use "
              "VexoNNUtils::GetVersion()");
    std::vector<std::string> info;
    EXPECT_EQ(VexoNNUtils::GetDeviceInfo("anything", info), 12);
    EXPECT_TRUE(info.empty());

    // Each channel goes to its own callback only; long messages are cut to
    // the 1024-byte buffer.
    std::vector<std::string> facade, coreml;
    Config::mLogCallback = [&](int, const char* tag, const char* m) { facade.push_back(std::string(tag) + m); };
    setCallback([&](int level, const char* tag, const char* m) {
        coreml.push_back(std::to_string(level) + tag + m);
    });
    VexoNNLog(0, VEXONN_TAG, "a %d", 1);
    VexoCoreMLLog(2, "INFO", "b %s", "x");
    const std::string longText(3000, 'z');
    VexoNNLog(1, VEXONN_TAG, "%s", longText.c_str());
    Config::mLogCallback = nullptr;
    setCallback(nullptr);
    VexoNNLog(0, VEXONN_TAG, "silent");
    ASSERT_EQ(facade.size(), 2u);
    EXPECT_EQ(facade[0], "VexoNNa 1");
    EXPECT_EQ(facade[1], "VexoNN" + std::string(1023, 'z'));
    ASSERT_EQ(coreml.size(), 1u);
    EXPECT_EQ(coreml[0], "2INFOb x");
}

TEST(VexoNNConfigTest, CopiesAreDeepAndMovesCarryEverything) {
    Config a;
    a.inputNames = {"in"};
    a.outputNames = {"o1", "o2"};
    a.reservedBytes = {1, 2, 3};
    a.oclPath = "/x";
    Config b(a);
    a.inputNames[0] = "changed";
    a.reservedBytes.push_back(4);
    EXPECT_EQ(b.inputNames, std::vector<std::string>{"in"});
    EXPECT_EQ(b.reservedBytes.size(), 3u);
    Config c;
    c = std::move(b);
    EXPECT_EQ(c.outputNames, (std::vector<std::string>{"o1", "o2"}));
    EXPECT_EQ(c.oclPath, "/x");
    EXPECT_EQ(Config().forwardType, FORWARD_AUTO);
    EXPECT_EQ(Config().numThreads, 1);
    EXPECT_EQ(Config().reservedMode, 1u);
}

}  // namespace
}  // namespace VEXONN
