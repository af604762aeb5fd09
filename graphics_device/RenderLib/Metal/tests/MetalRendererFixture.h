#pragma once
// A Metal renderer made by the device factory and initialised in SetUp, over
// both generations: the test parameter is the refactor switch, put back in
// TearDown.

#include <gtest/gtest.h>

#include "graphics_device/RenderLib/GraphicDevice/DeviceCreators.h"
#include "graphics_device/RenderLib/Metal/RendererMetal.h"
#include "graphics_device/RenderLib/RendererDevice/ThreadContext.h"
#include "platform/gl/GLContext.h"

namespace LustrinEngine::mtl_testing {

class MetalRendererFixture : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        if (!platform::glAvailable()) GTEST_SKIP() << "no OpenGL ES";
        ThreadContext::init();
        registerMetalDeviceCreators();
        m_saved = RendererDevice::getMetalRefactorEnable();
        RendererDevice::setMetalRefactorEnable(GetParam());
        m_gp = GPDeviceImpl::createDevice(RendererType::Metal, 0);
        m_r = dynamic_cast<RendererMetal*>(m_gp);
        ASSERT_NE(m_r, nullptr);
        m_r->init();
    }
    void TearDown() override {
        if (m_r) m_r->deinit();
        delete m_gp;
        RendererDevice::setMetalRefactorEnable(m_saved);
    }
    GPDeviceImpl* m_gp = nullptr;
    RendererMetal* m_r = nullptr;
    bool m_saved = false;
};

}  // namespace LustrinEngine::mtl_testing
