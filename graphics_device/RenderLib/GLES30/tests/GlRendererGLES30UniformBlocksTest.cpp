// Programs with uniform blocks on the GLES3 renderer on a real OpenGL ES 3
// context: blocks bound through kind-200 properties (long names included),
// buffers rewritten between submitted draws, destroyed buffers leaving their
// slots, and the draw's geometry rebuild rules.

#include <gtest/gtest.h>
#include <GLES3/gl3.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "foundation/tests/EngineLogCapture.h"
#include "graphics_device/RenderLib/GLES2/EntityGLES.h"
#include "graphics_device/RenderLib/GLES30/CommandBufferGLES30.h"
#include "graphics_device/RenderLib/GLES30/SymbolGLES30.h"
#include "graphics_device/RenderLib/GLES30/tests/RendererGLES30Fixture.h"
#include "graphics_device/RenderLib/RendererDevice/DeviceProperty.h"

namespace {

using namespace LustrinEngine;
using gles_testing::glName;
using gles_testing::GlRendererGLES30Fixture;

const char* kVertex = "#version 300 es\nin vec2 aPos;\nvoid main() { gl_Position = vec4(aPos, 0.0, 1.0); }\n";

std::string fragmentWithBlock(const std::string& block) {
    return "#version 300 es\nprecision mediump float;\nlayout(std140) uniform " + block +
           " { vec4 color; };\nout vec4 fragColor;\nvoid main() { fragColor = color; }\n";
}

class GlRendererGLES30UniformBlocks : public GlRendererGLES30Fixture {
protected:
    void SetUp() override {
        GlRendererGLES30Fixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        const float quad[12] = {-1, -1, 1, -1, 1, 1, -1, -1, 1, 1, -1, 1};
        vbo = device->createBuffer(BufferType::Vertex, BufferUsage::Static, sizeof(quad), quad, "quad");
        geometry.attributes.resize(1);
        geometry.attributes[0].name = "aPos";
        geometry.attributes[0].componentCount = 2;
        geometry.attributes[0].dataType = LTGDataType::F32;
        geometry.buffers.resize(1);
        geometry.buffers[0].buffer = vbo;
        geometry.buffers[0].stride = 8;
        geometry.vertexCount = 6;
        geometry.primitive = LTGPrimitive::TRIANGLES;
    }
    void TearDown() override {
        if (device) device->destroyBuffer(vbo);
        GlRendererGLES30Fixture::TearDown();
    }
    handle_RenderPipeline_t* build(const std::string& fragment) {
        return buildPipeline(kVertex, fragment.c_str());
    }
    void bindBlock(handle_RenderEntity_t* entity, const char* name, handle_DeviceBuffer_t* buffer) {
        SharePtr<DeviceProperty> p(new DeviceProperty(name, SymbolType::Buffer, 1, buffer, false));
        device->apply(entity, p.get(), 1);
    }
    // Draws the entity over all of `target` in one submitted sequence (with a
    // fence when asked); `beforeSubmit` runs between the draw and the submit.
    void drawInto(handle_RenderEntity_t* entity, const DeviceTexture& target, bool fenced = false,
                  const std::function<void()>& beforeSubmit = {}) {
        handle_DeviceFramebuffer_t* framebuffer = colorFramebuffer(target);
        handle_DeviceSequence_t* sequence = device->createSequence();
        device->beginSequence(sequence, fenced);
        beginClearedRender(framebuffer, sequence);
        device->draw(entity, sequence);
        device->endRender(sequence);
        device->endSequence(sequence);
        if (beforeSubmit) beforeSubmit();
        device->submit(sequence);
        device->destroySequence(sequence);
        device->destroyFramebuffer(framebuffer);
    }
    DeviceTexture target() {
        tex_create_info info;
        info.format = LTGPixelFormat::RGBA8Unorm;
        info.width = info.height = 4;
        return device->createTexture(&info);
    }
    std::vector<unsigned char> pixel(const DeviceTexture& texture) {
        auto all = readLayer(GL_TEXTURE_2D, glName(texture), 0, 0, 4, 4);
        return std::vector<unsigned char>(all.begin() + 20, all.begin() + 24);
    }

    handle_DeviceBuffer_t* vbo = nullptr;
    GeometryDesc geometry;
};

TEST_F(GlRendererGLES30UniformBlocks, ABlockBoundByAPropertyGivesTheDrawItsValuesAndARewriteShowsOnTheNextDraw) {
    handle_RenderPipeline_t* pipeline = build(fragmentWithBlock("Colors"));
    ASSERT_NE(pipeline, nullptr);
    const auto* symbol = reinterpret_cast<const SymbolGLES30*>(pipeline);
    ASSERT_EQ(symbol->blockCount, 1);
    EXPECT_EQ(symbol->blocks.at("Colors"), 0);
    EXPECT_EQ(symbol->blockSizes[0], 16);
    EXPECT_NE(symbol->findUniform("color")->blockIndex, -1);

    const float red[4] = {1, 0, 0, 1};
    handle_DeviceBuffer_t* colors = device->createBuffer(BufferType::Uniform, BufferUsage::Dynamic, 16, red, "ubo");
    handle_RenderEntity_t* entity = device->createEntity(&geometry, pipeline, nullptr, "block");
    ASSERT_NE(entity, nullptr);
    bindBlock(entity, "Colors", colors);
    EXPECT_TRUE(entityOf(entity)->pass->dirty.load() & 0x10);

    const DeviceTexture first = target(), second = target();
    drawInto(entity, first);
    auto* mapped = static_cast<float*>(device->mapBuffer(colors));
    ASSERT_NE(mapped, nullptr);
    const float green[4] = {0, 1, 0, 1};
    std::memcpy(mapped, green, 16);
    device->unmapBuffer(colors);
    drawInto(entity, second);
    EXPECT_EQ(pixel(first), (std::vector<unsigned char>{255, 0, 0, 255}));
    EXPECT_EQ(pixel(second), (std::vector<unsigned char>{0, 255, 0, 255}));

    // A property without a value, or for a block the program lacks, changes nothing.
    entityOf(entity)->pass->dirty = 0;
    SharePtr<DeviceProperty> empty(new DeviceProperty("Colors", SymbolType::Buffer, 1, nullptr, false));
    device->apply(entity, empty.get(), 1);
    bindBlock(entity, "Elsewhere", colors);
    EXPECT_EQ(entityOf(entity)->pass->dirty.load(), 0);
    // Something other than a uniform buffer of this device is refused with a log line.
    calv_testing::EngineLogCapture log;
    bindBlock(entity, "Colors", vbo);
    EXPECT_EQ(log.count("does not hold a uniform buffer"), 1);

    // Destroying the buffer empties the slot: the next draw binds nothing stale.
    device->destroyBuffer(colors);
    EXPECT_EQ(static_cast<PassGLES30*>(entityOf(entity)->pass)->blockBuffers[0], nullptr);
    drawInto(entity, second);
    CALV_EXPECT_NO_GL_ERROR();

    device->destroyEntity(entity);
    device->destroyPipeline(pipeline);
    device->destroyTexture(first);
    device->destroyTexture(second);
}

// A draw marks the copies it reads with its sequence's fence; a map after the
// submit waits for that fence, a map between draw and submit does not (GL
// orders the write before the draw's replay).
TEST_F(GlRendererGLES30UniformBlocks, AMapWaitsForSubmittedDrawsThatReadTheCopyAndNotForUnsubmittedOnes) {
    handle_RenderPipeline_t* pipeline = build(fragmentWithBlock("Colors"));
    ASSERT_NE(pipeline, nullptr);
    const float red[4] = {1, 0, 0, 1}, green[4] = {0, 1, 0, 1}, blue[4] = {0, 0, 1, 1};
    handle_DeviceBuffer_t* colors = device->createBuffer(BufferType::Uniform, BufferUsage::Dynamic, 16, red, "ubo");
    handle_RenderEntity_t* entity = device->createEntity(&geometry, pipeline, nullptr, "block");
    bindBlock(entity, "Colors", colors);
    auto* ubo = reinterpret_cast<GL::Buffer*>(colors);
    auto* vertices = reinterpret_cast<GL::Buffer*>(vbo);
    const DeviceTexture first = target(), second = target();

    std::shared_ptr<GL::Fence> drawFence;
    drawInto(entity, first, true, [&] {
        EXPECT_EQ(ubo->usedCopies, 1u) << "the draw marks the block buffer's copy read";
        EXPECT_EQ(vertices->usedCopies, 1u) << "and the vertex buffer's";
        drawFence = ubo->fences[0];
        ASSERT_NE(drawFence, nullptr);
        EXPECT_EQ(vertices->fences[0], drawFence);
        EXPECT_FALSE(drawFence->placed());
    });
    ASSERT_TRUE(drawFence && drawFence->placed());
    auto* mapped = static_cast<float*>(device->mapBuffer(colors));
    ASSERT_NE(mapped, nullptr);
    EXPECT_TRUE(drawFence->done()) << "the map waited for the submitted draw";
    EXPECT_EQ(ubo->usedCopies, 0u);
    std::memcpy(mapped, green, 16);
    device->unmapBuffer(colors);
    EXPECT_EQ(pixel(first), (std::vector<unsigned char>{255, 0, 0, 255}));

    // Mapped before its sequence is submitted: returns at once, and the draw
    // replayed afterwards reads what was written.
    drawInto(entity, second, true, [&] {
        auto* early = static_cast<float*>(device->mapBuffer(colors));
        ASSERT_NE(early, nullptr);
        EXPECT_EQ(ubo->usedCopies, 1u) << "the copy stays read by the unsubmitted draw";
        std::memcpy(early, blue, 16);
        device->unmapBuffer(colors);
    });
    EXPECT_EQ(pixel(second), (std::vector<unsigned char>{0, 0, 255, 255}));
    CALV_EXPECT_NO_GL_ERROR();

    device->destroyEntity(entity);
    device->destroyPipeline(pipeline);
    device->destroyBuffer(colors);
    device->destroyTexture(first);
    device->destroyTexture(second);
}

TEST_F(GlRendererGLES30UniformBlocks, ABlockWithAFortyCharacterNameBinds) {
    const std::string name = "ColorsOfTheEffectChainLongerThanThirtyOne";
    ASSERT_GE(name.size(), 40u);
    handle_RenderPipeline_t* pipeline = build(fragmentWithBlock(name));
    ASSERT_NE(pipeline, nullptr);
    EXPECT_EQ(reinterpret_cast<const SymbolGLES30*>(pipeline)->blocks.count(name), 1u);
    const float blue[4] = {0, 0, 1, 1};
    handle_DeviceBuffer_t* colors = device->createBuffer(BufferType::Uniform, BufferUsage::Static, 16, blue, "ubo");
    handle_RenderEntity_t* entity = device->createEntity(&geometry, pipeline, nullptr, "long");
    bindBlock(entity, name.c_str(), colors);
    const DeviceTexture texture = target();
    drawInto(entity, texture);
    EXPECT_EQ(pixel(texture), (std::vector<unsigned char>{0, 0, 255, 255}));
    device->destroyEntity(entity);
    device->destroyPipeline(pipeline);
    device->destroyBuffer(colors);
    device->destroyTexture(texture);
    CALV_EXPECT_NO_GL_ERROR();
}

// Counts the geometry builds of every pass of the device.
class CountingCommandBuffer : public CommandBufferGLES30 {
public:
    explicit CountingCommandBuffer(int* builds) : m_builds(builds) {}
    void buildVertexGeometryCommands(PassGLES2* pass, const GeometryDesc& geometry, bool wireframe) override {
        ++*m_builds;
        CommandBufferGLES30::buildVertexGeometryCommands(pass, geometry, wireframe);
    }

private:
    int* m_builds;
};

class CountingDevice : public RendererGLES30 {
public:
    CountingDevice() : RendererGLES30(nullptr, 0) {}
    CommandBufferGLES2* createCommandBuffer() override { return new CountingCommandBuffer(&builds); }
    int builds = 0;
};

TEST_F(GlRendererGLES30UniformBlocks, ANewGeometryIsRebuiltOnTheNextTwoDrawsAndNotTheThird) {
    device->deinit();
    auto counting = std::make_unique<CountingDevice>();
    counting->init();
    device.reset(counting.release());
    auto* countingDevice = static_cast<CountingDevice*>(device.get());
    device->destroyBuffer(vbo);
    const float quad[12] = {-1, -1, 1, -1, 1, 1, -1, -1, 1, 1, -1, 1};
    vbo = device->createBuffer(BufferType::Vertex, BufferUsage::Static, sizeof(quad), quad, "quad");
    geometry.buffers[0].buffer = vbo;

    handle_RenderPipeline_t* pipeline = build(fragmentWithBlock("Colors"));
    handle_RenderEntity_t* entity = device->createEntity(nullptr, pipeline, nullptr, "rebuild");
    const DeviceTexture texture = target();
    drawInto(entity, texture);
    countingDevice->builds = 0;
    device->apply(entity, &geometry);
    std::vector<int> perDraw;
    for (int i = 0; i < 3; ++i) {
        const int before = countingDevice->builds;
        drawInto(entity, texture);
        perDraw.push_back(countingDevice->builds - before);
    }
    EXPECT_EQ(perDraw, (std::vector<int>{1, 1, 0}));
    // A block buffer set (not a geometry) rebuilds once only.
    const float white[4] = {1, 1, 1, 1};
    handle_DeviceBuffer_t* colors = device->createBuffer(BufferType::Uniform, BufferUsage::Static, 16, white, "ubo");
    bindBlock(entity, "Colors", colors);
    perDraw.clear();
    for (int i = 0; i < 2; ++i) {
        const int before = countingDevice->builds;
        drawInto(entity, texture);
        perDraw.push_back(countingDevice->builds - before);
    }
    EXPECT_EQ(perDraw, (std::vector<int>{1, 0}));
    EXPECT_EQ(pixel(texture), (std::vector<unsigned char>{255, 255, 255, 255}));
    device->destroyEntity(entity);
    device->destroyPipeline(pipeline);
    device->destroyBuffer(colors);
    device->destroyTexture(texture);
    CALV_EXPECT_NO_GL_ERROR();
}

}  // namespace
