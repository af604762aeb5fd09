// Libraries of GLSL sections and the reflection of their pipelines: function
// choice data, stage inputs, buffer, texture, sampler and threadgroup
// arguments, and the block layouts that are refused because the platform lays
// them out differently.

#include <algorithm>
#include <string>
#include <vector>

#include "platform/metal/Buffer.h"
#include "platform/metal/CommandBuffer.h"
#include "platform/metal/Library.h"
#include "platform/metal/RenderPass.h"
#include "platform/metal/Pipeline.h"
#include "platform/metal/tests/MtlTestSupport.h"

namespace platform::mtl {
namespace {

const char* kSource = R"(#version 320 es
precision highp float;
#pragma function frag fragment
layout(std140, binding = 1) uniform MetalBufferArgument { vec4 tint; vec4 scale; };
layout(binding = 2) uniform highp sampler2D image;
in vec2 uv;
out vec4 color;
void main() { color = texture(image, uv) * tint + scale; }
#pragma function vert vertex
layout(location = 0) in vec4 position;
layout(location = 3) in vec2 texcoord;
layout(std140, binding = 1) uniform MetalBufferArgument { vec4 tint; vec4 scale; };
out vec2 uv;
void main() { uv = texcoord * scale.xy; gl_Position = position; }
)";

class GlMtlPipeline : public testing::GlMtlTest {
protected:
    Library* library(const char* source) {
        std::string error;
        Library* l = Library::fromSource(m_device, source, &error);
        EXPECT_NE(l, nullptr) << error;
        return l;
    }
    static const Argument* find(const std::vector<Argument>& args, const std::string& name, ArgumentType type) {
        for (const Argument& a : args)
            if (a.name == name && a.type == type) return &a;
        return nullptr;
    }
};

TEST_F(GlMtlPipeline, SectionsBecomeFunctionsWithTheirKindsAndStageInputs) {
    Library* l = library(kSource);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->functionNames(), (std::vector<std::string>{"frag", "vert"}));
    Function* frag = l->newFunction("frag");
    Function* vert = l->newFunction("vert");
    ASSERT_NE(frag, nullptr);
    ASSERT_NE(vert, nullptr);
    EXPECT_EQ(frag->functionType(), FunctionType::Fragment);
    EXPECT_EQ(vert->functionType(), FunctionType::Vertex);
    ASSERT_EQ(vert->vertexAttributes().size(), 2u);
    EXPECT_EQ(vert->vertexAttributes()[0].name, "position");
    EXPECT_EQ(vert->vertexAttributes()[0].attributeIndex, 0u);
    EXPECT_EQ(vert->vertexAttributes()[0].attributeType, DataType::Float4);
    EXPECT_EQ(vert->vertexAttributes()[1].name, "texcoord");
    EXPECT_EQ(vert->vertexAttributes()[1].attributeIndex, 3u);
    EXPECT_EQ(vert->vertexAttributes()[1].attributeType, DataType::Float2);
    EXPECT_EQ(l->newFunction("missing"), nullptr);
    frag->release();
    vert->release();
    l->release();
}

TEST_F(GlMtlPipeline, ACompileErrorGivesNoLibraryAndNamesTheFunction) {
    std::string error;
    EXPECT_EQ(Library::fromSource(m_device, "#version 320 es\n#pragma function broken fragment\nvoid main() { x; }\n", &error),
              nullptr);
    EXPECT_NE(error.find("broken"), std::string::npos) << error;
    EXPECT_EQ(Library::fromSource(m_device, "#version 320 es\nvoid main() {}\n", &error), nullptr);
    EXPECT_EQ(Library::fromSource(m_device, "#pragma function f geometry\n", &error), nullptr);
}

TEST_F(GlMtlPipeline, PackedLibrariesLoadAndMalformedContainersAreRefused) {
    std::vector<LibrarySection> sections = {
        {"k_8x8", FunctionType::Kernel, "#version 320 es\nlayout(local_size_x = 8, local_size_y = 8) in;\nvoid main() {}\n"},
        {"v", FunctionType::Vertex, "#version 320 es\nvoid main() { gl_Position = vec4(0.0); }\n"},
    };
    const std::vector<uint8_t> packed = packLibrary(sections);
    ASSERT_EQ(std::string(packed.begin(), packed.begin() + 4), "MTLB");
    std::string error;
    Library* l = Library::fromData(m_device, packed.data(), packed.size(), &error);
    ASSERT_NE(l, nullptr) << error;
    EXPECT_EQ(l->functionNames(), (std::vector<std::string>{"k_8x8", "v"}));
    l->release();
    for (size_t cut : {size_t(3), size_t(9), packed.size() - 1}) {
        SCOPED_TRACE(cut);
        EXPECT_EQ(Library::fromData(m_device, packed.data(), cut, &error), nullptr);
        EXPECT_FALSE(error.empty());
    }
}

TEST_F(GlMtlPipeline, RenderReflectionListsEachStagesArguments) {
    Library* l = library(kSource);
    ASSERT_NE(l, nullptr);
    RenderPipelineDescriptor d;
    d.vertexFunction = l->newFunction("vert");
    d.fragmentFunction = l->newFunction("frag");
    RenderPipelineReflection reflection;
    std::string error;
    RenderPipelineState* state = RenderPipelineState::create(m_device, d, PipelineOptionArgumentInfo | PipelineOptionBufferTypeInfo,
                                                             &reflection, &error);
    ASSERT_NE(state, nullptr) << error;
    for (const auto* args : {&reflection.vertexArguments, &reflection.fragmentArguments}) {
        const Argument* buffer = find(*args, "buffer", ArgumentType::Buffer);
        ASSERT_NE(buffer, nullptr);
        EXPECT_EQ(buffer->index, 1u);
        EXPECT_EQ(buffer->bufferDataSize, 32u);
        ASSERT_TRUE(buffer->bufferStructType);
        ASSERT_NE(buffer->bufferStructType->memberByName("tint"), nullptr);
        EXPECT_EQ(buffer->bufferStructType->memberByName("tint")->offset, 0u);
        EXPECT_EQ(buffer->bufferStructType->memberByName("scale")->offset, 16u);
        EXPECT_EQ(buffer->bufferStructType->memberByName("scale")->dataType, DataType::Float4);
    }
    EXPECT_EQ(find(reflection.vertexArguments, "image", ArgumentType::Texture), nullptr);  // fragment only
    const Argument* image = find(reflection.fragmentArguments, "image", ArgumentType::Texture);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->index, 2u);
    EXPECT_EQ(image->textureType, TextureType::Type2D);
    const Argument* sampler = find(reflection.fragmentArguments, "imageSampler", ArgumentType::Sampler);
    ASSERT_NE(sampler, nullptr);
    EXPECT_EQ(sampler->index, 2u);
    state->release();
    d.vertexFunction->release();
    d.fragmentFunction->release();
    l->release();
}

struct LayoutCase {
    const char* name;
    const char* block;  // declarations inside the block
    bool storage;       // std430 storage block instead of a std140 uniform block
    bool accepted;
};

TEST_F(GlMtlPipeline, BlocksLaidOutDifferentlyFromThePlatformAreRefused) {
    const LayoutCase cases[] = {
        {"vec4s", "vec4 a; vec4 b;", false, true},
        {"float after vec3", "vec3 a; float b;", false, false},
        {"float after vec3 in std430", "vec3 a; float b;", true, false},
        {"bool", "bool a; vec4 b;", false, false},
        {"float array in std140", "float a[4];", false, false},
        {"float array in std430", "float a[4];", true, true},
        {"vec2 array in std140", "vec2 a[2];", false, false},
        {"mat2 in std140", "mat2 a;", false, false},
        {"mat3x2 in std430", "mat3x2 a;", true, true},
        {"mat4 in std140", "mat4 a;", false, true},
        {"vec4 array in std140", "vec4 a[2];", false, true},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string block = c.storage ? std::string("layout(std430, binding = 0) buffer Data { ") + c.block + " };\n"
                                      : std::string("layout(std140, binding = 0) uniform Data { ") + c.block + " };\n";
        // Every member is read so that it is active.
        std::string use;
        const std::string text(c.block);
        if (text.find("a[") != std::string::npos) use = "float(a[1][0]) + float(a[0][0])";
        else if (text.find("bool a") != std::string::npos) use = "(a ? 1.0 : 0.0) + b.x";
        else if (text.find("mat") != std::string::npos) use = "a[0][0]";
        else use = "float(a.x) + float(b)";
        if (text.find("float a[") != std::string::npos) use = "a[1] + a[0]";
        if (text.find("vec4 b") != std::string::npos && text.find("bool") == std::string::npos) use = "a.x + b.x";
        const std::string source = std::string("#version 320 es\nprecision highp float;\n#pragma function v vertex\n") +
                                   block + "void main() { gl_Position = vec4(" + use + "); }\n" +
                                   "#pragma function f fragment\nout vec4 color;\nvoid main() { color = vec4(1.0); }\n";
        Library* l = library(source.c_str());
        ASSERT_NE(l, nullptr);
        RenderPipelineDescriptor d;
        d.vertexFunction = l->newFunction("v");
        d.fragmentFunction = l->newFunction("f");
        std::string error;
        RenderPipelineState* state = RenderPipelineState::create(m_device, d, PipelineOptionArgumentInfo, nullptr, &error);
        EXPECT_EQ(state != nullptr, c.accepted) << error;
        if (!c.accepted) {
            EXPECT_NE(error.find("laid out differently"), std::string::npos) << error;
        }
        if (state) state->release();
        d.vertexFunction->release();
        d.fragmentFunction->release();
        l->release();
    }
}

TEST_F(GlMtlPipeline, KernelsDeclaringTheirLocalSizeGetALayoutArgument) {
    Library* l = library("#version 320 es\n"
                         "#pragma function k_32x8 kernel\n"
                         "layout(local_size_x = 8, local_size_y = 4) in;\n"
                         "layout(std430, binding = 3) buffer Out { uint values[]; };\n"
                         "void main() { values[gl_LocalInvocationIndex] = 1u; }\n"
                         "#pragma function plain kernel\n"
                         "layout(std430, binding = 0) buffer Out { uint values[]; };\n"
                         "void main() { values[0] = 2u; }\n");
    ASSERT_NE(l, nullptr);
    Function* k = l->newFunction("k_32x8");
    ComputePipelineReflection reflection;
    std::string error;
    ComputePipelineState* state = ComputePipelineState::create(m_device, k, PipelineOptionArgumentInfo, &reflection, &error);
    ASSERT_NE(state, nullptr) << error;
    EXPECT_EQ(state->threadsPerThreadgroup()[0], 8u);
    EXPECT_EQ(state->threadsPerThreadgroup()[1], 4u);
    const Argument* layout = find(reflection.arguments, "layout", ArgumentType::ThreadgroupMemory);
    ASSERT_NE(layout, nullptr);
    ASSERT_TRUE(layout->threadgroupMemoryStructType);
    EXPECT_EQ(layout->threadgroupMemoryStructType->memberByName("local_size_x")->arrayType->arrayLength, 8u);
    EXPECT_EQ(layout->threadgroupMemoryStructType->memberByName("local_size_y")->arrayType->arrayLength, 4u);
    EXPECT_EQ(layout->threadgroupMemoryStructType->memberByName("local_size_z")->arrayType->arrayLength, 1u);
    const Argument* out = find(reflection.arguments, "Out", ArgumentType::Buffer);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->index, 3u);
    EXPECT_EQ(out->access, ArgumentAccess::ReadWrite);
    state->release();
    k->release();

    Function* plain = l->newFunction("plain");
    state = ComputePipelineState::create(m_device, plain, PipelineOptionArgumentInfo, &reflection, &error);
    ASSERT_NE(state, nullptr) << error;
    EXPECT_EQ(find(reflection.arguments, "layout", ArgumentType::ThreadgroupMemory), nullptr);
    state->release();
    plain->release();
    l->release();
}

// The encoder's draws: a triangle counter-clockwise in clip space is
// counter-clockwise on the platform's screen (y down) with an unflipped
// viewport and clockwise with a flipped one, and culling follows.
TEST_F(GlMtlPipeline, DrawsCullByThePlatformsWindowSpaceWinding) {
    Library* l = library("#version 320 es\nprecision highp float;\n"
                         "#pragma function v vertex\n"
                         "void main() { vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;"
                         " gl_Position = vec4(p, 0.0, 1.0); }\n"
                         "#pragma function f fragment\nout vec4 color;\nvoid main() { color = vec4(1.0, 0.0, 0.0, 1.0); }\n");
    ASSERT_NE(l, nullptr);
    RenderPipelineDescriptor d;
    d.vertexFunction = l->newFunction("v");
    d.fragmentFunction = l->newFunction("f");
    d.colorAttachments[0].pixelFormat = PixelFormatRGBA8Unorm;
    std::string error;
    RenderPipelineState* state = RenderPipelineState::create(m_device, d, PipelineOptionNone, nullptr, &error);
    ASSERT_NE(state, nullptr) << error;
    CommandQueue* queue = m_device->newCommandQueue();
    struct Case {
        bool flipped;
        CullMode cull;
        bool drawn;
    };
    // The triangle (-1,-1), (3,-1), (-1,3) is counter-clockwise in clip space.
    for (const Case& c : {Case{false, CullMode::Back, true}, Case{false, CullMode::Front, false},
                          Case{true, CullMode::Back, false}, Case{true, CullMode::Front, true}}) {
        SCOPED_TRACE(std::string(c.flipped ? "flipped" : "unflipped") + (c.cull == CullMode::Back ? " cull back" : " cull front"));
        AutoreleasePool pool;
        Texture* target = m_device->newTexture(TextureDescriptor::texture2D(PixelFormatRGBA8Unorm, 2, 2, false));
        RenderPassDescriptor pass;
        pass.colorAttachments[0].texture = target;
        pass.colorAttachments[0].loadAction = LoadAction::Clear;
        pass.colorAttachments[0].clearColor = {0, 0, 1, 1};
        CommandBuffer* cb = queue->commandBuffer();
        RenderCommandEncoder* enc = cb->renderCommandEncoder(pass);
        Viewport v;
        v.width = 2;
        v.height = c.flipped ? -2 : 2;
        v.originY = c.flipped ? 2 : 0;
        enc->setViewport(v);
        enc->setRenderPipelineState(state);
        enc->setFrontFacingWinding(Winding::CounterClockwise);
        enc->setCullMode(c.cull);
        enc->drawPrimitives(PrimitiveType::Triangle, uint64_t(0), uint64_t(3));
        enc->endEncoding();
        cb->commit();
        cb->waitUntilCompleted();
        uint8_t px[4] = {};
        target->getBytes(px, 8, Region::make2D(0, 0, 1, 1), 0);
        EXPECT_EQ(px[0] == 255, c.drawn);
        target->release();
    }
    queue->release();
    state->release();
    d.vertexFunction->release();
    d.fragmentFunction->release();
    l->release();
}

// Indirect draws read their counts from an argument buffer.
TEST_F(GlMtlPipeline, IndirectDrawsReadTheirArguments) {
    Library* l = library("#version 320 es\nprecision highp float;\n"
                         "#pragma function v vertex\n"
                         "void main() { vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;"
                         " gl_Position = vec4(p, 0.0, 1.0); }\n"
                         "#pragma function f fragment\nout vec4 color;\nvoid main() { color = vec4(0.0, 1.0, 0.0, 1.0); }\n");
    ASSERT_NE(l, nullptr);
    RenderPipelineDescriptor d;
    d.vertexFunction = l->newFunction("v");
    d.fragmentFunction = l->newFunction("f");
    std::string error;
    RenderPipelineState* state = RenderPipelineState::create(m_device, d, PipelineOptionNone, nullptr, &error);
    ASSERT_NE(state, nullptr) << error;
    CommandQueue* queue = m_device->newCommandQueue();
    for (uint32_t count : {3u, 0u}) {
        SCOPED_TRACE(count);
        AutoreleasePool pool;
        const uint32_t arguments[4] = {count, 1, 0, 0};  // vertex count, instances, first vertex, first instance
        Buffer* args = m_device->newBuffer(arguments, sizeof(arguments));
        Texture* target = m_device->newTexture(TextureDescriptor::texture2D(PixelFormatRGBA8Unorm, 2, 2, false));
        RenderPassDescriptor pass;
        pass.colorAttachments[0].texture = target;
        pass.colorAttachments[0].loadAction = LoadAction::Clear;
        CommandBuffer* cb = queue->commandBuffer();
        RenderCommandEncoder* enc = cb->renderCommandEncoder(pass);
        enc->setRenderPipelineState(state);
        enc->drawPrimitives(PrimitiveType::Triangle, args, 0);
        enc->endEncoding();
        cb->commit();
        cb->waitUntilCompleted();
        uint8_t px[4] = {};
        target->getBytes(px, 8, Region::make2D(1, 1, 1, 1), 0);
        EXPECT_EQ(px[1], count ? 255 : 0);
        target->release();
        args->release();
    }
    queue->release();
    state->release();
    d.vertexFunction->release();
    d.fragmentFunction->release();
    l->release();
}

// Depth-stencil states: a nearer draw replaces, a farther one is rejected;
// without a state nothing is tested.
TEST_F(GlMtlPipeline, DepthStatesTestAndWriteDepth) {
    auto source = [](const char* z, const char* rgb) {
        return std::string("#version 320 es\nprecision highp float;\n#pragma function v vertex\n") +
               "void main() { vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;"
               " gl_Position = vec4(p, " + z + ", 1.0); }\n"
               "#pragma function f fragment\nout vec4 color;\nvoid main() { color = vec4(" + rgb + ", 1.0); }\n";
    };
    struct Layer {
        const char* z;
        const char* rgb;
    };
    const Layer layers[3] = {{"0.5", "1.0, 0.0, 0.0"}, {"0.25", "0.0, 1.0, 0.0"}, {"0.75", "0.0, 0.0, 1.0"}};
    std::vector<RenderPipelineState*> states;
    std::vector<Library*> libraries;
    for (const Layer& layer : layers) {
        Library* l = library(source(layer.z, layer.rgb).c_str());
        ASSERT_NE(l, nullptr);
        RenderPipelineDescriptor d;
        d.vertexFunction = l->newFunction("v");
        d.fragmentFunction = l->newFunction("f");
        d.colorAttachments[0].pixelFormat = PixelFormatRGBA8Unorm;
        d.depthAttachmentPixelFormat = PixelFormatDepth32Float;
        std::string error;
        states.push_back(RenderPipelineState::create(m_device, d, PipelineOptionNone, nullptr, &error));
        ASSERT_NE(states.back(), nullptr) << error;
        d.vertexFunction->release();
        d.fragmentFunction->release();
        libraries.push_back(l);
    }
    DepthStencilDescriptor dd;
    dd.depthCompareFunction = CompareFunction::Less;
    dd.depthWriteEnabled = true;
    DepthStencilState* less = DepthStencilState::create(m_device, dd);
    CommandQueue* queue = m_device->newCommandQueue();
    for (bool tested : {true, false}) {
        SCOPED_TRACE(tested ? "depth tested" : "no depth state");
        AutoreleasePool pool;
        Texture* target = m_device->newTexture(TextureDescriptor::texture2D(PixelFormatRGBA8Unorm, 2, 2, false));
        Texture* depth = m_device->newTexture(TextureDescriptor::texture2D(PixelFormatDepth32Float, 2, 2, false));
        RenderPassDescriptor pass;
        pass.colorAttachments[0].texture = target;
        pass.colorAttachments[0].loadAction = LoadAction::Clear;
        pass.depthAttachment.texture = depth;
        pass.depthAttachment.loadAction = LoadAction::Clear;
        pass.depthAttachment.clearDepth = 1.0;
        CommandBuffer* cb = queue->commandBuffer();
        RenderCommandEncoder* enc = cb->renderCommandEncoder(pass);
        if (tested) enc->setDepthStencilState(less);
        for (RenderPipelineState* state : states) {
            enc->setRenderPipelineState(state);
            enc->drawPrimitives(PrimitiveType::Triangle, uint64_t(0), uint64_t(3));
        }
        enc->endEncoding();
        cb->commit();
        cb->waitUntilCompleted();
        uint8_t px[4] = {};
        target->getBytes(px, 8, Region::make2D(0, 0, 1, 1), 0);
        // Tested: green (nearest) stays; untested: the last draw, blue, wins.
        EXPECT_EQ(px[1], tested ? 255 : 0);
        EXPECT_EQ(px[2], tested ? 0 : 255);
        if (tested) {
            float stored = 0;
            depth->getBytes(&stored, 8, Region::make2D(0, 0, 1, 1), 0);
            EXPECT_NEAR(stored, 0.25f, 1e-6f);
        }
        target->release();
        depth->release();
    }
    queue->release();
    less->release();
    for (RenderPipelineState* state : states) state->release();
    for (Library* l : libraries) l->release();
}

}  // namespace
}  // namespace platform::mtl
