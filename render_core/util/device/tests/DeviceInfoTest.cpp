#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/device/DeviceIdentity.h"
#include "render_core/util/device/ConversionHelper.h"
#include "render_core/util/device/DeviceInfo.h"

namespace {

using VRC::CCameraInfo;
using VRC::CDeviceInfo;

class DeviceInfo : public ::testing::Test {
protected:
    void TearDown() override {
        platform::clearDeviceIdentityOverride();
        CCameraInfo::reset();
    }
    static void as(const char* model, float version = 12.0f) {
        platform::overrideDeviceIdentity(model, version);
    }
};

struct ModelCase {
    const char* model;
    float version;
    int poorestClass;  // index of the first class (4s=0 .. 7=5) that is true; 6 = none
    bool metalCnn;
};

TEST_F(DeviceInfo, PerformanceClassesAndMetalSupportByModel) {
    const std::vector<ModelCase> cases = {
        {"iPhone3,1", 12.0f, 0, false}, {"iPod4,1", 12.0f, 0, false},
        {"iPad2,5", 12.0f, 1, false},   {"iPhone5,2", 12.0f, 2, false},
        {"iPad4,1", 12.0f, 3, false},   {"iPhone7,2", 12.0f, 4, false},
        {"iPod7,1", 12.0f, 4, false},   {"iPhone8,1", 12.0f, 5, true},
        {"iPhone9,1", 12.0f, 6, true},  {"iPhone9,1", 9.3f, 6, false},
        {"iPhone10,3", 12.0f, 6, false},  // "iPhone1" prefix without comma
        {"iPad7,3", 12.0f, 6, false},   {"AppleTV5,3", 12.0f, 6, true},
    };
    using Fn = bool (*)();
    const Fn classes[] = {CDeviceInfo::isPoorThaniPhone4s, CDeviceInfo::isPoorThaniPhone5,
                          CDeviceInfo::isPoorThaniPhone5s, CDeviceInfo::isPoorThaniPhone6,
                          CDeviceInfo::isPoorThaniPhone6s, CDeviceInfo::isPoorThaniPhone7};
    for (const ModelCase& c : cases) {
        as(c.model, c.version);
        EXPECT_EQ(CDeviceInfo::getDeviceName(), c.model);
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(classes[i](), i >= c.poorestClass) << c.model << " class " << i;
        EXPECT_EQ(CDeviceInfo::supportMetalCNN(), c.metalCnn) << c.model << " " << c.version;
    }
}

TEST_F(DeviceInfo, FieldOfViewFromTableFamilyRuleOrApplication) {
    const std::vector<std::pair<const char*, float>> cases = {
        {"iPhone9,1", 64.5f}, {"iPhone11,8", 69.25f}, {"iPhone12,1", 64.0f},
        {"iPad8,1", 59.68f},  {"iPad6,3", 54.267f},   {"iPadX", 64.0f},
        {"x86_64", 64.0f},    {"iPod9,1", 64.0f},
    };
    for (const auto& [model, fov] : cases) {
        as(model);
        EXPECT_FLOAT_EQ(CCameraInfo::getFov(), fov) << model;
    }
    CCameraInfo::setFov(50.0f, 70.0f);
    for (const auto& [model, fov] : cases) {
        as(model);
        EXPECT_FLOAT_EQ(CCameraInfo::getFov(), 70.0f) << model;
    }
}

int g_getterResult = 0;
int testGetter(void* ctx, float* fx, float* fy, float* cx, float* cy) {
    EXPECT_EQ(ctx, nullptr);
    EXPECT_EQ(*fx, 0.0f);
    *fx = 720.0f;
    *fy = 1280.0f;
    *cx = 360.0f;
    *cy = 640.0f;
    return g_getterResult;
}

TEST_F(DeviceInfo, IntrinsicsNormalisedByImageSize) {
    float out[9] = {-1, -1, -1, -1, -1, -1, -1, -1, -1};
    EXPECT_FALSE(CCameraInfo::getCamIntrinsic(out, 720, 1280));
    EXPECT_EQ(out[0], -1.0f);

    CCameraInfo::setIntrinsicsGetter(testGetter);
    g_getterResult = 3;
    EXPECT_FALSE(CCameraInfo::getCamIntrinsic(out, 720, 1280));
    g_getterResult = 0;
    ASSERT_TRUE(CCameraInfo::getCamIntrinsic(out, 720, 1280));
    const float fromGetter[9] = {1.0f, 0, 0.5f, 0, 1.0f, 0.5f, 0, 0, 1};
    for (int i = 0; i < 9; ++i) EXPECT_FLOAT_EQ(out[i], fromGetter[i]) << i;

    const float matrix[9] = {1000, 0, 360, 0, 1100, 640, 0, 0, 1};
    CCameraInfo::setCamIntrinsic(matrix);  // wins over the getter
    ASSERT_TRUE(CCameraInfo::getCamIntrinsic(out, 720, 1280));
    EXPECT_NEAR(out[0], 1.3889f, 1e-4f);
    EXPECT_FLOAT_EQ(out[2], 0.5f);
    EXPECT_NEAR(out[4], 1100.0f / 1280.0f, 1e-6f);
    EXPECT_FLOAT_EQ(out[5], 0.5f);
    EXPECT_FLOAT_EQ(out[8], 1.0f);

    // A zero or negative size would divide by zero: refused.
    float untouched[9] = {7, 7, 7, 7, 7, 7, 7, 7, 7};
    EXPECT_FALSE(CCameraInfo::getCamIntrinsic(untouched, 0, 1280));
    EXPECT_FALSE(CCameraInfo::getCamIntrinsic(untouched, 720, -1));
    EXPECT_EQ(untouched[0], 7.0f);
}

TEST_F(DeviceInfo, UnansweredQueriesLeaveOutputs) {
    float density = 2.5f;
    EXPECT_FALSE(CDeviceInfo::GetScreenDensity(density));
    EXPECT_EQ(density, 2.5f);
    std::string s = "keep";
    EXPECT_FALSE(CDeviceInfo::GetUniqueID(s));
    EXPECT_FALSE(VRC::CUtilsOS::GetOsVersion(s));
    EXPECT_EQ(s, "keep");
    long a = 1, b = 2;
    EXPECT_FALSE(VRC::CUtilsOS::GetMemoryInfo(a, b));
    EXPECT_EQ(a, 1);
    CDeviceInfo::SetDocumentsPath("/data/docs");
    EXPECT_EQ(CDeviceInfo::GetDocumentsPath(), "/data/docs");
    CDeviceInfo::SetDocumentsPath("");
}

struct ColorCase {
    const char* text;
    bool ok;
    float r, g, b;
};

TEST(ConversionHelper, HexTextToColour) {
    const std::vector<ColorCase> cases = {
        {"FF8000", true, 1.0f, 128.0f / 255.0f, 0.0f},
        {"0x00FF00", true, 0.0f, 1.0f, 0.0f},
        {"#FF0000", true, 1.0f, 0.0f, 0.0f},
        {"ff0000zz", true, 1.0f, 0.0f, 0.0f},
        {"1FFFFFF", true, 511.0f / 255.0f, 1.0f, 1.0f},  // red is not masked
        {"red", false, 0.0f, 0.0f, 0.0f},
        {"", false, 0.0f, 0.0f, 0.0f},
    };
    for (const ColorCase& c : cases) {
        VRC::Color color(0.3f, 0.3f, 0.3f, 0.3f);
        EXPECT_EQ(VRC::ConversionHelper::str2color(c.text, color), c.ok) << c.text;
        EXPECT_FLOAT_EQ(color.r, c.r) << c.text;
        EXPECT_FLOAT_EQ(color.g, c.g) << c.text;
        EXPECT_FLOAT_EQ(color.b, c.b) << c.text;
        EXPECT_FLOAT_EQ(color.a, 1.0f) << c.text;
    }
}

}  // namespace
