#pragma once
// A device per test, released at the end; skips when no GL is available.

#include <gtest/gtest.h>

#include "platform/gl/GLContext.h"
#include "platform/metal/Device.h"

namespace platform::mtl::testing {

class GlMtlTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!platform::glAvailable()) GTEST_SKIP() << "no OpenGL ES";
        m_device = Device::create();
        ASSERT_NE(m_device, nullptr);
    }
    void TearDown() override {
        if (m_device) m_device->release();
    }
    Device* m_device = nullptr;
};

}  // namespace platform::mtl::testing
