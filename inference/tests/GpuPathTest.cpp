#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "inference/core/GpuRuntime.h"
#include "inference/core/Net.h"
#include "inference/core/Tensor.h"
#include "inference/core/Thrustor.h"
#include "inference/tests/NetTestLayers.h"
#include "platform/device/DeviceIdentity.h"

namespace brevalto {
namespace {

// What the fakes saw, and how they should behave.
struct FakeLog {
    int networks = 0, runtimes = 0, builds = 0, forwards = 0;
    bool half_float = false;
    bool fail_build = false, not_ready = false;
};
FakeLog g_log;

class FakeNetwork : public Network {
public:
    std::shared_ptr<Sequential> buildGraph(const char*, const signed char*, int, bool half,
                                           const std::vector<std::string>&) override {
        g_log.half_float = half;
        return g_log.fail_build ? nullptr : std::make_shared<Sequential>();
    }
    std::vector<TensorShape> defaultIn() override { return {TensorShape(1, 6, 4, 3)}; }
};

class FakeRuntime : public Runtime {
public:
    bool ready() const override { return !g_log.not_ready; }
    void setSequential(std::shared_ptr<Sequential>) override {}
    void build(const std::vector<Tensor>&) override { ++g_log.builds; }
    void forward(const std::vector<Tensor>& in, std::vector<Tensor>& out) override {
        ++g_log.forwards;
        out[0].data<float>()[0] = in[0].data<float>()[0] + 1.0f;
    }
    std::vector<std::string> outName() override { return {"prob"}; }
    int getLayers() override { return 5; }
    int getOutputNum() override { return 1; }
    TensorShape getOutShapeByIndex(int) override { return TensorShape(1, 1, 1, 2); }
};

std::shared_ptr<Network> MakeFakeNetwork() {
    ++g_log.networks;
    return std::make_shared<FakeNetwork>();
}
std::unique_ptr<Runtime> MakeFakeRuntime() {
    ++g_log.runtimes;
    return std::make_unique<FakeRuntime>();
}

const char kNet[] = "C\n1 1\nDataV2 data 1 2 2 3 4 0 0\nNetDouble prob data prob\n";
const signed char kNoWeights[4] = {};

class GpuPathTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_log = FakeLog();
        old_ = RegisterGpuImplementation({&MakeFakeNetwork, &MakeFakeRuntime});
        platform::overrideDeviceIdentity("iPhone12,1", 14.0f);
    }
    void TearDown() override {
        RegisterGpuImplementation(old_);
        platform::clearDeviceIdentityOverride();
    }
    int Create(Thrustor& t, const std::string& text) {
        ::testing::internal::CaptureStdout();
        const int rc = t.CreateNet(text.c_str(), kNoWeights, {"prob"});
        printed_ = ::testing::internal::GetCapturedStdout();
        return rc;
    }
    testing::ScopedNetLayers layers_;
    GpuImplementation old_;
    std::string printed_;
};

TEST_F(GpuPathTest, SupportedDeviceRunsOnTheGpu) {
    Thrustor t;
    ASSERT_EQ(Create(t, kNet), 0);
    EXPECT_EQ(printed_, "device id is iPhone12,1\n");
    EXPECT_EQ(t.getLayers(), 5);
    EXPECT_EQ(t.net().LayerName(0), "data");
    EXPECT_EQ(t.net().LayerName(4), "prob");
    EXPECT_FALSE(g_log.half_float);
    float in[12] = {41.0f};
    ASSERT_EQ(t.SetInput("data", in, sizeof in), 0);
    ASSERT_EQ(t.Inference(), 0);
    EXPECT_EQ(static_cast<float*>(t.Extract("prob").data)[0], 42.0f);
    EXPECT_EQ(static_cast<float*>(t.getOutput().data)[0], 42.0f);
    int h = 0, w = 0;
    ThrustorDefaultInSize(&t, h, w);
    EXPECT_EQ(h, 6);
    EXPECT_EQ(w, 4);
    ASSERT_EQ(t.ReInferShape(8, 10), 0);
    EXPECT_EQ(t.Extract("data").width, 8);
    EXPECT_EQ(t.Extract("data").height, 10);
    EXPECT_EQ(g_log.builds, 2);
}

TEST_F(GpuPathTest, EachRefusalFallsBackToTheCpu) {
    struct Case {
        const char* what;
        std::string text;
        void (*arrange)();
    };
    const Case cases[] = {
        {"no GPU registered", kNet, [] { RegisterGpuImplementation({}); }},
        {"old system", kNet, [] { platform::overrideDeviceIdentity("iPhone12,1", 10.3f); }},
        {"not DataV2", "C\n1 1\ndata 1 2 2 3 4 0 0\nNetDouble prob data prob\n", [] {}},
        {"not float", "C\n1 1\nDataV2 data 1 2 2 3 1 0 0\nNetDouble prob data prob\n", [] {}},
        {"build fails", kNet, [] { g_log.fail_build = true; }},
        {"runtime not ready", kNet, [] { g_log.not_ready = true; }},
        {"not a GPU text", std::string("A") + (kNet + 1), [] {}},
    };
    for (const Case& c : cases) {
        SetUp();
        c.arrange();
        Thrustor t;
        ASSERT_EQ(Create(t, c.text), 0) << c.what << printed_;
        EXPECT_EQ(t.getLayers(), 2) << c.what;
        EXPECT_FALSE(t.net().layers().empty()) << c.what;
        TearDown();
    }
}

TEST_F(GpuPathTest, EnforcedCpuAndHalfFloat) {
    Thrustor t;
    ThrustorEnforceCPURuntime(&t);
    ASSERT_EQ(Create(t, kNet), 0);
    EXPECT_EQ(t.getLayers(), 2);

    Thrustor g;
    ASSERT_EQ(Create(g, std::string("C16") + (kNet + 1)), 0);
    EXPECT_TRUE(g_log.half_float);
    ThrustorEnforceCPURuntime(&g);
    EXPECT_EQ(g.getLayers(), 5) << "the current build stays on the GPU";
}

TEST_F(GpuPathTest, FactoriesByKind) {
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(Network::make(static_cast<RuntimeType>(0)), nullptr);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "device id is iPhone12,1\n");
    EXPECT_EQ(Runtime::make(static_cast<RuntimeType>(2)), nullptr);
    EXPECT_EQ(g_log.runtimes, 0);
    EXPECT_EQ(g_log.networks, 0);
}

TEST(Tensor, ShapesSharingAndCopies) {
    const TensorShape s(1, 224, 160, 3);
    EXPECT_EQ(s.n, 1);
    EXPECT_EQ(s.c, 3);
    EXPECT_EQ(s.h, 224);
    EXPECT_EQ(s.w, 160);

    Tensor a(1, 2, 2, 1, 4, 0, true);
    Tensor b;
    b = a;
    a.data<float>()[0] = 5.0f;
    EXPECT_EQ(b.data<float>()[0], 5.0f);
    Tensor c = a.clone();
    a.data<float>()[0] = 6.0f;
    EXPECT_EQ(c.data<float>()[0], 5.0f);

    Tensor bare(1, 4, 4, 2, 4, 0, false);
    EXPECT_EQ(bare.byteCount(), 128);
    EXPECT_EQ(bare.getBlob()->data_, nullptr);
    bare.zero();
    EXPECT_EQ(bare.alloc(1, 4, 4, 2, 4, 0), 0);
    EXPECT_NE(bare.getBlob()->data_, nullptr);
}

class Probe : public Module {
public:
    explicit Probe(int id) : id_(id) {}
    int group() override { return id_; }
    std::shared_ptr<Module> get(const std::string& name) { return modules_[name]; }
    int id_;
};

TEST(Module, RegisteringTwiceKeepsTheSecond) {
    Probe root(0);
    root.registerModule("conv", std::make_shared<Probe>(1));
    auto second = root.registerModule("conv", std::make_shared<Probe>(2));
    EXPECT_EQ(root.get("conv"), second);
    EXPECT_EQ(root.get("conv")->group(), 2);
    Tensor t(1, 1, 1, 1, 4, 0, true);
    EXPECT_EQ(root(t).getBlob(), t.getBlob());
}

}  // namespace
}  // namespace brevalto
