// Sheets and blocks on a real GLES3 device: a block value drawn over the
// material's wins in pixels and leaves the material's table alone, and a
// render texture renewed between two draws is sampled in its new storage
// through both the sheet and the block.

#include <gtest/gtest.h>
#include <GLES3/gl3.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "graphics_device/RenderLib/GLES2/GLES2Records.h"
#include "graphics_device/RenderLib/GraphicDevice/GraphicDevice.h"
#include "platform/gl/testing/GlTestFixture.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/ObjectManager.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Material/MaterialPropertyBlock.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Material/PropertySheet.h"
#include "scene_engine/tests/CountingInstance.h"

namespace calv_testing {
namespace {

const char* kVertex =
    "attribute vec2 position;\nvarying vec2 v_uv;\n"
    "void main() { v_uv = position * 0.5 + 0.5; gl_Position = vec4(position, 0.0, 1.0); }\n";
const char* kFragment =
    "precision mediump float;\nvarying vec2 v_uv;\nuniform vec4 u_Color;\nuniform sampler2D u_Tex;\n"
    "void main() { gl_FragColor = u_Color * texture2D(u_Tex, v_uv); }\n";

class GlPropertySheet : public platform::testing::GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        m_instance = std::make_unique<CountingInstance>(multiMode());
        m_device = m_instance->quorer->getRendererDevice();
        ASSERT_NE(m_device, nullptr);
        std::vector<ShaderDesc> shaders(2);
        shaders[0].stage = LTGShaderType::VERTEX;
        shaders[0].data = kVertex;
        shaders[0].size = int(std::strlen(kVertex) + 1);
        shaders[1].stage = LTGShaderType::FRAGMENT;
        shaders[1].data = kFragment;
        shaders[1].size = int(std::strlen(kFragment) + 1);
        m_pipeline = m_device->createPipeline(shaders, VertexAttribMapWrap());
        ASSERT_NE(m_pipeline, nullptr);
        const float quad[8] = {-1, -1, 1, -1, -1, 1, 1, 1};
        m_vertices = m_device->createBuffer(BufferType::Vertex, BufferUsage::Static, sizeof quad, quad, "quad");
        m_geometry.attributes = {{"position", LTGVertexAttribType::UNKOWN, 0, 2, LTGDataType::F32, 0}};
        m_geometry.buffers = {{m_vertices, 0, 8, 0}};
        m_geometry.primitive = LTGPrimitive::TRIANGLE_STRIP;
        m_geometry.vertexCount = 4;
        m_entity = m_device->createEntity(&m_geometry, m_pipeline, SharePtr<PipelineRenderState>(), "sheet");
        ASSERT_NE(m_entity, nullptr);
        m_target = renderTexture(4, 4);
    }
    void TearDown() override {
        m_device->destroyEntity(m_entity);
        m_device->destroyPipeline(m_pipeline);
        m_device->destroyBuffer(m_vertices);
        m_target = nullptr;
        m_instance->shutDown();
        m_instance.reset();
        GlTest::TearDown();
    }
    virtual bool multiMode() const { return false; }
    SharePtr<RenderTexture> renderTexture(int w, int h) {
        SharePtr<RenderTexture> rt(lustrin_create_object<RenderTexture>());
        rt->setWidth(w);
        rt->setHeight(h);
        return rt;
    }
    static void fill(RenderTexture* rt, float r, float g, float b) {
        glBindFramebuffer(GL_FRAMEBUFFER, reinterpret_cast<GL::Framebuffer*>(rt->getFboHandle())->name);
        glViewport(0, 0, rt->getWidth(), rt->getHeight());
        glClearColor(r, g, b, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    // One draw of the quad into the target; the centre pixel as bytes.
    std::vector<unsigned char> draw(const PropertyTable& material, const PropertyTable* block) {
        handle_DeviceSequence_t* sequence = m_device->createSequence();
        m_device->beginSequence(sequence, true);
        framebuffer_clear_value black;
        framebuffer_clear_info clear;
        clear.colorCount = 1;
        clear.colors = &black;
        m_device->beginRender(m_target->getFboHandle(), &clear, sequence);
        m_device->draw(m_entity, material, block, sequence);
        m_device->endRender(sequence);
        m_device->endSequence(sequence);
        m_device->wait(m_device->submit(sequence));
        m_device->destroySequence(sequence);
        const Vector4f p = m_target->getPixel(2, 2);
        return {(unsigned char)(p.x * 255 + 0.5f), (unsigned char)(p.y * 255 + 0.5f),
                (unsigned char)(p.z * 255 + 0.5f), (unsigned char)(p.w * 255 + 0.5f)};
    }

    std::unique_ptr<CountingInstance> m_instance;
    RendererDevice* m_device = nullptr;
    handle_RenderPipeline_t* m_pipeline = nullptr;
    handle_DeviceBuffer_t* m_vertices = nullptr;
    GeometryDesc m_geometry;
    handle_RenderEntity_t* m_entity = nullptr;
    SharePtr<RenderTexture> m_target;
};

using Bytes = std::vector<unsigned char>;

TEST_F(GlPropertySheet, BlockValueWinsForItsDrawOnly) {
    SharePtr<RenderTexture> white = renderTexture(2, 2);
    fill(white.get(), 1, 1, 1);
    SharePtr<PropertySheet> sheet(lustrin_create_object<PropertySheet>());
    sheet->setVec4(Name("u_Color"), Vector4f(1, 0, 0, 1));
    sheet->setTex(Name("u_Tex"), white.get());
    SharePtr<MaterialPropertyBlock> block(lustrin_create_object<MaterialPropertyBlock>());
    block->SetVec4(Name("u_Color"), Vector4f(0, 1, 0, 1));

    EXPECT_EQ(draw(sheet->getDeviceProperties(true), nullptr), (Bytes{255, 0, 0, 255}));
    sheet->setPropertiesDirty(true);
    EXPECT_EQ(draw(sheet->getDeviceProperties(true), &block->getDeviceProperties()), (Bytes{0, 255, 0, 255}));
    EXPECT_EQ(sheet->getVec4(Name("u_Color")), Vector4f(1, 0, 0, 1)) << "the material's table is unchanged";
    sheet->setPropertiesDirty(true);
    EXPECT_EQ(draw(sheet->getDeviceProperties(true), nullptr), (Bytes{255, 0, 0, 255}));
}

TEST_F(GlPropertySheet, RenewedRenderTextureIsSampledInItsNewStorage) {
    SharePtr<RenderTexture> source = renderTexture(4, 4);
    fill(source.get(), 0, 0, 1);
    SharePtr<PropertySheet> sheet(lustrin_create_object<PropertySheet>());
    sheet->setVec4(Name("u_Color"), Vector4f(1, 1, 1, 1));
    sheet->setTex(Name("u_Tex"), source.get());
    EXPECT_EQ(draw(sheet->getDeviceProperties(true), nullptr), (Bytes{0, 0, 255, 255}));
    const int64_t firstId = sheet->getProperty(Name("u_Tex"))->deviceTextureId;
    EXPECT_NE(firstId, 0);
    source->setWidth(8);
    fill(source.get(), 1, 1, 0);
    sheet->setPropertiesDirty(true);
    EXPECT_EQ(draw(sheet->getDeviceProperties(true), nullptr), (Bytes{255, 255, 0, 255}));
    EXPECT_NE(sheet->getProperty(Name("u_Tex"))->deviceTextureId, firstId) << "a new native id is copied in";
}

TEST_F(GlPropertySheet, TextureLentAnewIsSampledThroughSheetAndBlock) {
    m_instance->quorer->m_renderTargetSharingEnabled = true;
    SharePtr<RenderTexture> first = renderTexture(4, 4);
    SharePtr<RenderTexture> second = renderTexture(4, 4);
    fill(first.get(), 1, 0, 0);
    fill(second.get(), 0, 1, 0);
    SharePtr<RenderTexture> lent = renderTexture(4, 4);
    lent->setShared(true);
    ASSERT_TRUE(lent->getShared());
    lent->setHandle(first->getHandle());
    SharePtr<PropertySheet> sheet(lustrin_create_object<PropertySheet>());
    sheet->setVec4(Name("u_Color"), Vector4f(1, 1, 1, 1));
    sheet->setTex(Name("u_Tex"), second.get());
    SharePtr<MaterialPropertyBlock> block(lustrin_create_object<MaterialPropertyBlock>());
    block->SetTexture(Name("u_Tex"), lent.get());
    SharePtr<PropertySheet> lentSheet(lustrin_create_object<PropertySheet>());
    lentSheet->setVec4(Name("u_Color"), Vector4f(1, 1, 1, 1));
    lentSheet->setTex(Name("u_Tex"), lent.get());

    EXPECT_EQ(draw(sheet->getDeviceProperties(true), &block->getDeviceProperties()), (Bytes{255, 0, 0, 255}));
    EXPECT_EQ(draw(lentSheet->getDeviceProperties(true), nullptr), (Bytes{255, 0, 0, 255}));
    // The frame lends the other texture: both follow it at their next draw.
    lent->setHandle(second->getHandle());
    fill(first.get(), 0, 0, 1);
    sheet->setPropertiesDirty(true);
    EXPECT_EQ(draw(sheet->getDeviceProperties(true), &block->getDeviceProperties()), (Bytes{0, 255, 0, 255}));
    lentSheet->setPropertiesDirty(true);
    EXPECT_EQ(draw(lentSheet->getDeviceProperties(true), nullptr), (Bytes{0, 255, 0, 255}));
}

}  // namespace
}  // namespace calv_testing
