// Property binding of both Metal generations: values land at their block
// offsets in the platform's layout, separate buffers grow with the value,
// names come from the enum list when a property has none, a new pipeline
// forgets everything, and encoding fills arguments never bound.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/tests/EngineLogCapture.h"
#include "graphics_device/RenderLib/Metal/MetalEntities.h"
#include "graphics_device/RenderLib/Metal/tests/MetalRendererFixture.h"
#include "graphics_device/RenderLib/RendererDevice/DeviceProperty.h"
#include "platform/metal/CommandBuffer.h"
#include "platform/metal/Device.h"
#include "platform/metal/RenderPass.h"

namespace LustrinEngine {
namespace {

using calv_testing::EngineLogCapture;

// Block offsets: color 0, dir 16, after 32, rot 48 (three 16-byte columns), tail 96; 112 bytes.
const char* kBlock = "layout(std140, binding = 0) uniform MetalBufferArgument { vec4 color; vec3 dir; vec4 after; mat3 rot; vec4 tail; };\n";

std::string vertexSource() {
    return std::string("#version 320 es\nprecision highp float;\n#pragma function v vertex\n") + kBlock +
           "layout(location = 0) in vec4 position;\n"
           "void main() { gl_Position = position * color + vec4(dir, 0.0) + after + vec4(rot[0], 0.0) + tail; }\n";
}

std::string fragmentSource() {
    return std::string("#version 320 es\nprecision highp float;\n#pragma function f fragment\n") + kBlock +
           "layout(std430, binding = 3) buffer weights { float w[]; };\n"
           "layout(std430, binding = 4) buffer flags { uint f[]; };\n"
           "layout(binding = 1) uniform highp sampler2D tex;\n"
           "layout(binding = 2, rgba8) uniform highp readonly image2D img;\n"
           "out vec4 out_color;\n"
           "void main() { out_color = color + texture(tex, vec2(0.5)) * w[0] + imageLoad(img, ivec2(0)) + float(f[0]) + tail; }\n";
}

class GlRendererMetalBinding : public mtl_testing::MetalRendererFixture {
protected:
    void SetUp() override {
        mtl_testing::MetalRendererFixture::SetUp();
        if (!m_r) return;
        m_vs = vertexSource();
        m_fs = fragmentSource();
        m_pipeline = makePipeline();
        ASSERT_NE(m_pipeline, nullptr);
        m_entity = m_r->createEntity(nullptr, m_pipeline, SharePtr<PipelineRenderState>(), "entity");
        ASSERT_NE(m_entity, nullptr);
    }
    void TearDown() override {
        if (m_r) {
            m_r->destroyEntity(m_entity);
            m_r->destroyPipeline(m_pipeline);
        }
        mtl_testing::MetalRendererFixture::TearDown();
    }
    handle_RenderPipeline_t* makePipeline() {
        ShaderDesc v, f;
        v.stage = LTGShaderType::VERTEX;
        v.data = m_vs.c_str();
        v.size = static_cast<int>(m_vs.size() + 1);
        f.stage = LTGShaderType::FRAGMENT;
        f.data = m_fs.c_str();
        f.size = static_cast<int>(m_fs.size() + 1);
        return m_r->createPipeline({v, f}, VertexAttribMapWrap());
    }
    bool legacy() const { return !GetParam(); }
    MTL::RenderEntityMetal* entity() const { return MTL::toRenderEntity(m_entity); }
    RendererMetalOldCreator::EntityMetal* legacyEntity() const { return RendererMetalOldCreator::toLegacyEntity(m_entity); }
    void bind(const char* name, SymbolType type, int count, const void* value, int id = -1) {
        SharePtr<DeviceProperty> p(new DeviceProperty(name, type, count, id, value, true));
        m_r->apply(m_entity, p.get(), 1);
    }
    static std::vector<uint8_t> bytesAt(BufferProperty* property, size_t offset, size_t n) {
        const auto* base = static_cast<const uint8_t*>(property->buffer->contents()) + offset;
        return std::vector<uint8_t>(base, base + n);
    }
    template <class T>
    static std::vector<uint8_t> bytesOf(std::initializer_list<T> values) {
        std::vector<uint8_t> out(values.size() * sizeof(T));
        std::memcpy(out.data(), values.begin(), out.size());
        return out;
    }
    std::string m_vs, m_fs;
    handle_RenderPipeline_t* m_pipeline = nullptr;
    handle_RenderEntity_t* m_entity = nullptr;
};

// ------------------------------------------------------------ refactored

class GlRendererMetalBindingCurrent : public GlRendererMetalBinding {};

TEST_P(GlRendererMetalBindingCurrent, NumericValuesLandAtTheirOffsetsInBothStagesInThePlatformsLayout) {
    const float color[4] = {1, 2, 3, 4};
    bind("color", SymbolType::Float4, 1, color);
    const float dir[3] = {5, 6, 7};
    bind("dir", SymbolType::Float3, 1, dir);
    const float rot[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    bind("rot", static_cast<SymbolType>(27), 1, rot);
    for (MTL::EntityPassMetal* pass : {&entity()->vertexPass, &entity()->fragmentPass}) {
        ASSERT_TRUE(pass->uniformBuffer);
        EXPECT_EQ(pass->uniformBuffer->buffer->length(), 112u);
        EXPECT_EQ(bytesAt(pass->uniformBuffer.get(), 0, 16), bytesOf<float>({1, 2, 3, 4}));
        EXPECT_EQ(bytesAt(pass->uniformBuffer.get(), 16, 16), bytesOf<float>({5, 6, 7, 0}));  // 12 bytes become 16
        EXPECT_EQ(bytesAt(pass->uniformBuffer.get(), 48, 48),
                  bytesOf<float>({1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0}));  // 36 bytes become 48
    }
}

TEST_P(GlRendererMetalBindingCurrent, AnOverLongValueIsCutAndLeavesTheOtherMembersIntact) {
    const float color[4] = {9, 9, 9, 9};
    bind("color", SymbolType::Float4, 1, color);
    BufferProperty* block = entity()->fragmentPass.uniformBuffer.get();
    platform::mtl::Buffer* before = block->buffer.get();
    std::vector<float> tail(16, 2.0f);
    EngineLogCapture log;
    bind("tail", SymbolType::Float4, 4, tail.data());  // 64 bytes at offset 96 of a 112-byte block
    EXPECT_EQ(block->buffer.get(), before);  // never replaced
    EXPECT_EQ(bytesAt(block, 0, 16), bytesOf<float>({9, 9, 9, 9}));
    EXPECT_EQ(bytesAt(block, 96, 16), bytesOf<float>({2, 2, 2, 2}));
    EXPECT_EQ(log.count("cut to the 16 bytes left in its uniform block"), 2);  // one per stage
}

TEST_P(GlRendererMetalBindingCurrent, SeparateBuffersGrowWithTheValueAndBoolsBecomeBytes) {
    std::vector<float> w(16, 0.5f);
    bind("weights", SymbolType::Float, 8, w.data());
    BufferProperty* weights = entity()->fragmentPass.buffers.at("weights").get();
    ASSERT_TRUE(weights->buffer);
    EXPECT_EQ(weights->buffer->length(), 32u);
    bind("weights", SymbolType::Float, 16, w.data());
    EXPECT_EQ(weights->buffer->length(), 64u);
    const uint32_t flags[2] = {7, 0};
    bind("flags", static_cast<SymbolType>(11), 1, flags);  // bool2: 4 bytes a component in, 1 out
    BufferProperty* f = entity()->fragmentPass.buffers.at("flags").get();
    ASSERT_TRUE(f->buffer);
    EXPECT_EQ(f->buffer->length(), 2u);
    EXPECT_EQ(bytesAt(f, 0, 2), (std::vector<uint8_t>{1, 0}));
}

TEST_P(GlRendererMetalBindingCurrent, APropertyWithoutNameBindsUnderItsEnumNameAndBadOnesAreRefused) {
    m_r->setEnumNameList({"n0", "n1", "n2", "n3", "n4", "color"});
    const float color[4] = {4, 3, 2, 1};
    bind(nullptr, SymbolType::Float4, 1, color, 5);
    EXPECT_EQ(bytesAt(entity()->vertexPass.uniformBuffer.get(), 0, 16), bytesOf<float>({4, 3, 2, 1}));
    EngineLogCapture log;
    bind(nullptr, SymbolType::Float4, 1, color, -1);
    EXPECT_EQ(log.count("Property Name Is NULL!"), 2);
    SharePtr<DeviceProperty> empty(new DeviceProperty("color", SymbolType::Float4, 1, nullptr, false));
    m_r->apply(m_entity, empty.get(), 1);
    EXPECT_EQ(log.count("Property Is NULL!: color"), 2);
    DeviceTexture none;
    bind("tex", static_cast<SymbolType>(123), 1, &none);
    EXPECT_EQ(log.count("DeviceTexture Is NULL!: tex"), 2);
}

TEST_P(GlRendererMetalBindingCurrent, ANewPipelineForgetsBoundValues) {
    std::vector<float> w(8, 1.0f);
    bind("weights", SymbolType::Float, 8, w.data());
    ASSERT_TRUE(entity()->fragmentPass.buffers.at("weights")->buffer);
    handle_RenderPipeline_t* second = makePipeline();
    ASSERT_NE(second, nullptr);
    m_r->apply(m_entity, second);
    EXPECT_FALSE(entity()->fragmentPass.buffers.at("weights")->buffer);
    EXPECT_EQ(bytesAt(entity()->fragmentPass.uniformBuffer.get(), 0, 16), bytesOf<float>({0, 0, 0, 0}));
    m_r->destroyEntity(m_entity);
    m_entity = nullptr;
    m_r->destroyPipeline(second);
}

TEST_P(GlRendererMetalBindingCurrent, EncodingFillsArgumentsNeverBoundAndLogsEachOnce) {
    tex_create_info info;
    info.format = LTGPixelFormat::RGBA8Unorm;
    info.width = info.height = 1;
    DeviceTexture image = m_r->createTexture(&info);
    AttachmentDesc attachment;
    attachment.texture = image;
    bind("img", static_cast<SymbolType>(173), 1, &attachment);

    platform::mtl::AutoreleasePool pool;
    platform::mtl::Texture* target = m_r->device()->newTexture(
        platform::mtl::TextureDescriptor::texture2D(platform::mtl::PixelFormatRGBA8Unorm, 1, 1, false));
    platform::mtl::RenderPassDescriptor pass;
    pass.colorAttachments[0].texture = target;
    platform::mtl::CommandBuffer* cb = m_r->commandQueue()->commandBuffer();
    platform::mtl::RenderCommandEncoder* encoder = cb->renderCommandEncoder(pass);
    EngineLogCapture log;
    m_r->applyEncoder(encoder, entity()->fragmentPass, false);
    m_r->applyEncoder(encoder, entity()->fragmentPass, false);
    EXPECT_EQ(log.count("Missing Fragment texture(1): tex"), 1);
    EXPECT_EQ(log.count("Missing Fragment sampler(1)"), 1);
    EXPECT_EQ(log.count("img"), 0);  // bound: no default
    EXPECT_TRUE(entity()->fragmentPass.textures.at("tex")->sampler);
    EXPECT_FALSE(entity()->fragmentPass.textures.at("img")->sampler);  // an image takes no sampler
    std::shared_ptr<platform::mtl::RenderCommandEncoder::Bindings> bindings = encoder->bindings();
    encoder->endEncoding();
    cb->commit();
    cb->waitUntilCompleted();
    // The block at its index, and 4096 zero bytes for each buffer never bound.
    EXPECT_EQ(bindings->fragment[0].buffer.get(), entity()->fragmentPass.uniformBuffer->buffer.get());
    ASSERT_TRUE(bindings->fragment[3].bytes);
    EXPECT_EQ(bindings->fragment[3].bytes->size(), 4096u);
    target->release();
    m_r->destroyTexture(image);
}

INSTANTIATE_TEST_SUITE_P(GlCurrent, GlRendererMetalBindingCurrent, ::testing::Values(true),
                         [](const ::testing::TestParamInfo<bool>&) { return "Current"; });

// ------------------------------------------------------------ legacy

class GlRendererMetalBindingLegacy : public GlRendererMetalBinding {};

TEST_P(GlRendererMetalBindingLegacy, ValuesGoToSlotStorageWhichGrowsWithTheCount) {
    RendererMetalOldCreator::EntityMetal* e = legacyEntity();
    EXPECT_EQ(e->name, "entity");
    const RendererMetalOldCreator::SymbolMetal* p = RendererMetalOldCreator::toLegacyPipeline(m_pipeline);
    const int32_t slot = p->symbolSlots.at("weights").second;
    ASSERT_GE(slot, 0);
    std::vector<float> w(16, 1.5f);
    bind("weights", SymbolType::Float, 2, w.data());
    const size_t element = static_cast<size_t>(std::max(1, p->symbols[static_cast<size_t>(slot)].dataSize));
    EXPECT_EQ(e->storage[static_cast<size_t>(slot)].count, 2);
    EXPECT_EQ(e->storage[static_cast<size_t>(slot)].data.size(), 2 * element);
    bind("weights", SymbolType::Float, 16, w.data());
    EXPECT_EQ(e->storage[static_cast<size_t>(slot)].count, 16);
    EXPECT_EQ(e->storage[static_cast<size_t>(slot)].data.size(), 16 * element);
}

TEST_P(GlRendererMetalBindingLegacy, BindingATypeChangesTheSharedSymbolAndANewPipelineForgetsValues) {
    const RendererMetalOldCreator::SymbolMetal* p = RendererMetalOldCreator::toLegacyPipeline(m_pipeline);
    const int32_t slot = p->symbolSlots.at("img").second;
    ASSERT_GE(slot, 0);
    EXPECT_EQ(p->symbols[static_cast<size_t>(slot)].type, 173);
    tex_create_info info;
    info.format = LTGPixelFormat::RGBA8Unorm;
    info.width = info.height = 1;
    DeviceTexture image = m_r->createTexture(&info);
    bind("img", static_cast<SymbolType>(123), 1, &image);
    EXPECT_EQ(p->symbols[static_cast<size_t>(slot)].type, 123);
    EXPECT_EQ(legacyEntity()->storage[static_cast<size_t>(slot)].count, 1);

    handle_RenderPipeline_t* second = makePipeline();
    m_r->apply(m_entity, second);
    for (const auto& record : legacyEntity()->storage) EXPECT_TRUE(record.data.empty());
    m_r->destroyEntity(m_entity);
    m_entity = nullptr;
    m_r->destroyPipeline(second);
    m_r->destroyTexture(image);
}

INSTANTIATE_TEST_SUITE_P(GlLegacy, GlRendererMetalBindingLegacy, ::testing::Values(false),
                         [](const ::testing::TestParamInfo<bool>&) { return "Legacy"; });

}  // namespace
}  // namespace LustrinEngine
