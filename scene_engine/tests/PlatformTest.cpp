#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/device/DeviceIdentity.h"
#include "scene_engine/Runtime/Engine/Foundation/Base64.h"
#include "scene_engine/Runtime/Engine/Foundation/Platform.h"

namespace calv_testing {
namespace {

using LustrinEngine::Platform;

std::string encode(const std::string& bytes) {
    char* text = b64_encode(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    std::string out = text ? text : "<null>";
    std::free(text);
    return out;
}

std::string decode(const std::string& text, size_t* length) {
    unsigned char* bytes = b64_decode_ex(text.data(), text.size(), length);
    if (!bytes) return "<null>";
    std::string out(reinterpret_cast<char*>(bytes), *length);
    EXPECT_EQ(bytes[*length], 0);  // zero-terminated
    std::free(bytes);
    return out;
}

TEST(Base64Test, BothWays) {
    struct Case {
        const char* bytes;
        const char* text;
    };
    for (const Case& c : {Case{"Man", "TWFu"}, Case{"Ma", "TWE="}, Case{"M", "TQ=="}, Case{"", ""}}) {
        EXPECT_EQ(encode(c.bytes), c.text);
        size_t length = 99;
        EXPECT_EQ(decode(c.text, &length), c.bytes);
        EXPECT_EQ(length, std::strlen(c.bytes));
    }
    size_t length = 0;
    EXPECT_EQ(decode("TQ", &length), "M");
    EXPECT_EQ(decode("TWFu TWFu", &length), "Man");  // a space ends the text
    EXPECT_EQ(decode("TWFuTWFu", &length), "ManMan");
    EXPECT_EQ(decode(std::string("TWFu\0TWFu", 9), &length), "Man");

    const std::string binary("\x00\xff\x10\x80\x7f", 5);
    EXPECT_EQ(decode(encode(binary), &length), binary);
    unsigned char* plain = b64_decode("TWE=", 4);
    ASSERT_NE(plain, nullptr);
    EXPECT_STREQ(reinterpret_cast<char*>(plain), "Ma");
    std::free(plain);
}

class PlatformTest : public ::testing::Test {
protected:
    void SetUp() override { Platform::reset(); }
    void TearDown() override {
        platform::clearDeviceIdentityOverride();
        Platform::reset();
    }
};

TEST_F(PlatformTest, FieldOfViewByModel) {
    struct Case {
        const char* model;
        float fov;
    };
    for (const Case& c : {Case{"iPad8,1", 59.68f}, Case{"iPad6,3", 54.267f}, Case{"iPhone10,2", 65.46f},
                          Case{"iPhone12,1", 64.0f}, Case{"x86_64", 64.0f}, Case{"iPhone7,2", 59.7f}}) {
        platform::overrideDeviceIdentity(c.model, 12.0f);
        EXPECT_EQ(Platform::getDeviceName(), c.model);
        EXPECT_FLOAT_EQ(Platform::getFov(), c.fov) << c.model;
    }
    Platform::setFov(10, 42);
    EXPECT_FLOAT_EQ(Platform::getFov(), 42);
    EXPECT_EQ(Platform::name(), "iOS");
}

TEST_F(PlatformTest, IntrinsicsAndTilt) {
    const float k[9] = {1000, 0, 640, 0, 900, 360, 0, 0, 1};
    Platform::setCamIntrinsic(k);
    float out[9];
    Platform::getCamIntrinsic(out, 0, 720);
    EXPECT_EQ(0, std::memcmp(out, k, sizeof k));
    Platform::getCamIntrinsic(out, 1280, 720);
    EXPECT_FLOAT_EQ(out[0], 1000.0f / 1280);
    EXPECT_FLOAT_EQ(out[2], 0.5f);
    EXPECT_FLOAT_EQ(out[4], 1.25f);
    EXPECT_FLOAT_EQ(out[5], 0.5f);
    EXPECT_FLOAT_EQ(out[8], 1);

    float a = 7, b = 8;
    Platform::getAccelerometerValues(a, b);  // zero vector: both untouched
    EXPECT_EQ(a, 7);
    EXPECT_EQ(b, 8);
    Platform::setAccelerometerValues(0, 1, 1);
    Platform::getAccelerometerValues(a, b);
    EXPECT_NEAR(a, -45, 1e-4f);
    EXPECT_NEAR(b, 0, 1e-6f);
    Platform::setAccelerometerValues(1, 0, 0);
    a = 5;
    b = 5;
    Platform::getAccelerometerValues(a, b);
    EXPECT_NEAR(a, 0, 1e-6f);
    EXPECT_EQ(b, 5);  // y and z zero: left as it was

    const float q[4] = {0, 0, 0.5f, 1};
    Platform::setDeviceRotation(q);
    float r[4];
    Platform::getDeviceRotation(r);
    EXPECT_EQ(0, std::memcmp(q, r, sizeof q));
}

}  // namespace
}  // namespace calv_testing
