#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vision/core/VisionCommon.h"
#include "vision/core/testing/TestNets.h"
#include "vision/modules/foot/src/FootC.h"
#include "vision/modules/foot/src/FootGlobalResMgr.h"
#include "vision/modules/foot/src/ModuleHandler.h"

namespace vorpa {
namespace {

using module::foot::FootGlobalResMgr;
using module::foot::ModuleHandler;
using testing::ModelOf;
using testing::NetForm;
using testing::PackNets;
using testing::TestNet;
using testing::TestNetBuilder;

TestNet ConstantNet(int side, const std::string& output, const std::vector<float>& values) {
    return TestNetBuilder(NetForm::kInt16, side, side, 3).GlobalPool("g", "data").Constant(output, "g", values).Build({output});
}

// A detector that finds nothing (background wins every anchor), constant key
// points and side, and a leg network copying the image.
std::string FootPackage(std::vector<std::pair<std::string, int>> ints = {}) {
    TestNetBuilder det(NetForm::kInt16, 64, 64, 3);
    det.GlobalPool("g", "data");
    std::vector<std::string> outs;
    for (int i = 0; i < 3; ++i) {
        outs.push_back("regression_headers." + std::to_string(i) + ".3");
        det.Constant(outs.back(), "g", {0, 0, 0, 0});
    }
    for (int i = 0; i < 3; ++i) {
        outs.push_back("classification_headers." + std::to_string(i) + ".3");
        det.Constant(outs.back(), "g", {4, -4});
    }
    std::vector<float> kps(134, 0.5f);
    const TestNet seg = TestNetBuilder(NetForm::kInt8, 160, 160, 3).Shift("prob", "data", {{0}, {1}, {2}}, 0).Build({"prob"});
    return PackNets({ModelOf("kps2d", ConstantNet(128, "fc", kps)), ModelOf("detector", det.Build(outs)),
                     ModelOf("lr", ConstantNet(112, "output", {0, 0})), ModelOf("legseg", seg)},
                    "foot", ints);
}

const unsigned char* Bytes(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }

struct Handle {
    void* h = nullptr;
    Handle() { EXPECT_EQ(Foot_CreateHandle(&h), 0); }
    ~Handle() { Foot_ReleaseHandle(h); }
    ModuleHandler& handler() { return *static_cast<ModuleHandler*>(h); }
};

TEST(FootInterfaceTest, HandlerDefaults) {
    Handle handle;
    EXPECT_TRUE(handle.handler().useMask());
    EXPECT_FALSE(handle.handler().useShank());
    EXPECT_FALSE(handle.handler().delayMode());
    EXPECT_FALSE(handle.handler().loaded());
    EXPECT_EQ(handle.handler().renderSize(), cv::Size(540, 960));
}

TEST(FootInterfaceTest, LoadsAllKindsAndTheShankFlag) {
    const struct {
        std::vector<std::pair<std::string, int>> ints;
        bool shank;
    } cases[] = {{{}, false}, {{{"use_shank", 1}}, true}, {{{"use_shank", 2}}, false}};
    for (const auto& c : cases) {
        Handle handle;
        const std::string pack = FootPackage(c.ints);
        ASSERT_EQ(Foot_LoadModelFromBuff(handle.h, 0, Bytes(pack), int(pack.size())), 0);
        EXPECT_TRUE(handle.handler().loaded());
        EXPECT_EQ(handle.handler().useShank(), c.shank);
    }
}

TEST(FootInterfaceTest, LoadFailuresAndUnknownKinds) {
    Handle handle;
    // A package without the detector stops after the key points.
    const std::string partial = PackNets({ModelOf("kps2d", ConstantNet(128, "fc", std::vector<float>(134, 0.5f)))}, "foot");
    EXPECT_EQ(Foot_LoadModelFromBuff(handle.h, 0, Bytes(partial), int(partial.size())), VORPA_ERR_MODEL_LOAD);
    EXPECT_TRUE(handle.handler().loaded());  // the key points did load
    EXPECT_EQ(handle.handler().LoadModelFromBuff(2, Bytes(partial), int(partial.size())), VORPA_ERR_FAILED);
    EXPECT_EQ(handle.handler().LoadModelFromBuff(7, Bytes(partial), int(partial.size())), VORPA_ERR_FAILED);
    EXPECT_EQ(Foot_LoadModel(handle.h, 0, "/nonexistent/foot.model"), VORPA_ERR_MODEL_LOAD);
    EXPECT_EQ(Foot_LoadModelFromBuff(nullptr, 0, Bytes(partial), 1), VORPA_ERR_NULL_HANDLE);
    EXPECT_EQ(handle.handler().LoadShankModelFromBuff(nullptr, 3), VORPA_ERR_NULL_BUFFER);
}

TEST(FootInterfaceTest, ParameterKinds) {
    Handle handle;
    EXPECT_EQ(Foot_SetParamF(handle.h, 1, 0), 0);
    EXPECT_FALSE(handle.handler().useMask());
    EXPECT_EQ(Foot_SetParamF(handle.h, 2, 1), 0);
    EXPECT_TRUE(handle.handler().delayMode());
    EXPECT_EQ(Foot_SetParamF(handle.h, 3, 1), VORPA_ERR_INVALID_ARG);
    EXPECT_EQ(Foot_SetParamF(handle.h, 0, 1), VORPA_ERR_INVALID_ARG);
    EXPECT_FALSE(handle.handler().useMask());
    EXPECT_TRUE(handle.handler().delayMode());
    EXPECT_EQ(Foot_SetParamF(nullptr, 1, 1), VORPA_ERR_NULL_HANDLE);
    EXPECT_EQ(Foot_SetRenderResolution(handle.h, 720, 1280), 0);
    EXPECT_EQ(handle.handler().renderSize(), cv::Size(720, 1280));
    EXPECT_EQ(Foot_SetRenderResolution(nullptr, 1, 1), VORPA_ERR_NULL_HANDLE);
}

TEST(FootInterfaceTest, DoChecksItsArguments) {
    Handle handle;
    FootRet* ret = Foot_MallocResultMemory(handle.h);
    ASSERT_NE(ret, nullptr);
    std::vector<uint8_t> px(64 * 48 * 4, 100);
    const struct {
        FootArgs args;
        bool nullArgs, nullRet;
        int rc;
    } cases[] = {
        {{px.data(), kPixelFormat_RGBA8888, 64, 48, 256, kClockwiseRotate_0}, false, true, -16},
        {{px.data(), kPixelFormat_RGBA8888, 64, 48, 256, kClockwiseRotate_0}, true, false, VORPA_ERR_NULL_BUFFER},
        {{nullptr, kPixelFormat_RGBA8888, 64, 48, 256, kClockwiseRotate_0}, false, false, VORPA_ERR_NULL_BUFFER},
        {{px.data(), kPixelFormat_RGBA8888, 0, 48, 256, kClockwiseRotate_0}, false, false, VORPA_ERR_INVALID_ARG},
        {{px.data(), kPixelFormat_RGBA8888, 64, 48, 100, kClockwiseRotate_0}, false, false, VORPA_ERR_INVALID_ARG},
        {{px.data(), kPixelFormat_NV12, 64, 48, 64, kClockwiseRotate_0}, false, false, VORPA_ERR_PIXEL_FORMAT},
        // Nothing loaded yet.
        {{px.data(), kPixelFormat_RGBA8888, 64, 48, 256, kClockwiseRotate_0}, false, false, VORPA_ERR_FAILED},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Foot_DO(handle.h, c.nullArgs ? nullptr : &c.args, c.nullRet ? nullptr : ret), c.rc);
    }
    EXPECT_EQ(Foot_DO(nullptr, &cases[0].args, ret), VORPA_ERR_NULL_HANDLE);
    EXPECT_EQ(handle.handler().frameCount(), 0);
    EXPECT_EQ(Foot_FreeResultMemory(ret), 0);
}

TEST(FootInterfaceTest, FrameWithoutFeetReportsNoneAndAdvancesTheCounter) {
    Handle handle;
    const std::string pack = FootPackage();
    ASSERT_EQ(Foot_LoadModelFromBuff(handle.h, 0, Bytes(pack), int(pack.size())), 0);
    FootRet* ret = Foot_MallocResultMemory(handle.h);
    ASSERT_NE(ret, nullptr);
    ret->foot_num = 2;
    std::vector<uint8_t> px(64 * 48 * 4, 100);
    const FootArgs args{px.data(), kPixelFormat_RGBA8888, 64, 48, 256, kClockwiseRotate_0};
    EXPECT_EQ(Foot_DO(handle.h, &args, ret), 0);
    EXPECT_EQ(ret->foot_num, 0);
    EXPECT_EQ(handle.handler().frameCount(), 1);
    Foot_FreeResultMemory(ret);
}

TEST(FootInterfaceTest, GetMaskChecksItsArguments) {
    Handle handle;
    FootRet* ret = Foot_MallocResultMemory(handle.h);
    ASSERT_NE(ret, nullptr);
    ret->foot_num = 2;
    std::vector<ZVKeyPoint3D> points(4, ZVKeyPoint3D{0, 0, 0, true});
    std::vector<uint8_t> mask(16 * 16);
    const struct {
        int index, count, w, h;
    } bad[] = {{2, 4, 16, 16}, {-1, 4, 16, 16}, {0, 0, 16, 16}, {0, 4, 0, 16}, {0, 4, 16, 0}};
    for (const auto& c : bad) {
        EXPECT_EQ(Foot_GetMask(handle.h, ret, c.index, points.data(), c.count, c.w, c.h, mask.data()),
                  VORPA_ERR_INVALID_ARG)
            << c.index << " " << c.count;
    }
    EXPECT_EQ(Foot_GetMask(handle.h, nullptr, 0, points.data(), 4, 16, 16, mask.data()), -16);
    EXPECT_EQ(Foot_GetMask(handle.h, ret, 0, nullptr, 4, 16, 16, mask.data()), VORPA_ERR_NULL_BUFFER);
    EXPECT_EQ(Foot_GetMask(handle.h, ret, 0, points.data(), 4, 16, 16, nullptr), VORPA_ERR_NULL_BUFFER);
    EXPECT_EQ(Foot_GetMask(nullptr, ret, 0, points.data(), 4, 16, 16, mask.data()), VORPA_ERR_NULL_HANDLE);
    Foot_FreeResultMemory(ret);
}

TEST(FootInterfaceTest, ResultMemoryHoldsMaskBuffersAndFreeRebuildsTheSharedTable) {
    Handle handle;
    EXPECT_EQ(Foot_MallocResultMemory(nullptr), nullptr);
    FootRet* ret = Foot_MallocResultMemory(handle.h);
    ASSERT_NE(ret, nullptr);
    for (const FootInfo& info : ret->feet) {
        ASSERT_NE(info.segment, nullptr);
        ASSERT_NE(info.mask2, nullptr);
        EXPECT_EQ(info.segment[160 * 160 - 1], 0);
    }
    const auto before = FootGlobalResMgr::GetInstance()->footTemplate;
    EXPECT_EQ(Foot_FreeResultMemory(ret), 0);
    EXPECT_EQ(Foot_FreeResultMemory(nullptr), -16);

    // The next frame on the live handle rebuilds the table.
    const std::string pack = FootPackage();
    ASSERT_EQ(Foot_LoadModelFromBuff(handle.h, 0, Bytes(pack), int(pack.size())), 0);
    FootRet* again = Foot_MallocResultMemory(handle.h);
    ASSERT_NE(again, nullptr);
    std::vector<uint8_t> px(64 * 48 * 4, 100);
    const FootArgs args{px.data(), kPixelFormat_RGBA8888, 64, 48, 256, kClockwiseRotate_0};
    EXPECT_EQ(Foot_DO(handle.h, &args, again), 0);
    EXPECT_EQ(FootGlobalResMgr::GetInstance()->footTemplate, before);
    EXPECT_EQ(FootGlobalResMgr::GetInstance()->params[3].input_width, 160);
    Foot_FreeResultMemory(again);
}

}  // namespace
}  // namespace vorpa
