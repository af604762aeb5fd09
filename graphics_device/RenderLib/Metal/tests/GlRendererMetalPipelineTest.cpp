// Pipelines of both Metal generations over GLSL libraries: which functions
// are chosen, what reflection keeps per stage (refactored) or per slot
// (legacy), compute threadgroup sizes, uniform names and failure lines.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/tests/EngineLogCapture.h"
#include "graphics_device/RenderLib/Metal/MetalPipelines.h"
#include "graphics_device/RenderLib/Metal/tests/MetalRendererFixture.h"

namespace LustrinEngine {
namespace {

using calv_testing::EngineLogCapture;
using Legacy = RendererMetalOldCreator::SymbolMetal;

const char* kVertex = R"(#version 320 es
precision highp float;
#pragma function vmain vertex
layout(location = 0) in vec4 position;
layout(location = 1) in vec2 texcoord;
layout(std140, binding = 0) uniform MetalBufferArgument { vec4 a; mat4 b; };
out vec2 uv;
void main() { uv = texcoord; gl_Position = b * position + a; }
)";

const char* kVertexPositionOnly = R"(#version 320 es
#pragma function vfirst vertex
layout(location = 0) in vec4 position;
void main() { gl_Position = position; }
)";

const char* kFragment = R"(#version 320 es
precision highp float;
#pragma function fmain fragment
layout(std140, binding = 0) uniform MetalBufferArgument { vec4 a; mat4 b; };
layout(std430, binding = 3) buffer Extra { vec4 extra; };
layout(binding = 1) uniform highp sampler2D tex;
layout(binding = 2, rgba8) uniform highp readonly image2D img;
in vec2 uv;
out vec4 color;
void main() { color = texture(tex, uv) * a + imageLoad(img, ivec2(0)) + extra + b[0]; }
)";

// A fragment function first, then a vertex function.
const char* kFragmentFirst = R"(#version 320 es
precision highp float;
#pragma function ffirst fragment
out vec4 color;
void main() { color = vec4(1.0); }
#pragma function vsecond vertex
layout(location = 0) in vec4 position;
void main() { gl_Position = position; }
)";

ShaderDesc desc(LTGShaderType stage, const char* code, int size = -1) {
    ShaderDesc d;
    d.stage = stage;
    d.data = code;
    d.size = size < 0 ? static_cast<int>(std::strlen(code)) + 1 : size;
    return d;
}

class GlRendererMetalPipeline : public mtl_testing::MetalRendererFixture {
protected:
    bool legacy() const { return !GetParam(); }
    handle_RenderPipeline_t* make(const std::vector<ShaderDesc>& shaders) {
        VertexAttribMapWrap attribs;
        attribs.setAttribType("position", LTGVertexAttribType::POSITION);
        attribs.setAttribType("texcoord", LTGVertexAttribType::TEXCOORD0);
        return m_r->createPipeline(shaders, attribs);
    }
    // The vertex function a render pipeline of either generation holds.
    platform::mtl::Function* vertexOf(handle_RenderPipeline_t* p) {
        return legacy() ? RendererMetalOldCreator::toLegacyPipeline(p)->vertexFunction.get()
                        : MTL::toRenderPipeline(p)->vertexFunction.get();
    }
};

TEST_P(GlRendererMetalPipeline, ShortCodeIsSkippedAndAVertexDescriptionAloneGivesNothing) {
    EXPECT_EQ(make({desc(LTGShaderType::VERTEX, kVertex, 3), desc(LTGShaderType::FRAGMENT, kFragment)}), nullptr);
    EXPECT_EQ(make({desc(LTGShaderType::VERTEX, "MTLB", 2), desc(LTGShaderType::FRAGMENT, kFragment)}), nullptr);
    EXPECT_EQ(make({desc(LTGShaderType::VERTEX, nullptr, 100), desc(LTGShaderType::FRAGMENT, kFragment)}), nullptr);
    EXPECT_EQ(make({desc(LTGShaderType::VERTEX, kVertex)}), nullptr);
}

TEST_P(GlRendererMetalPipeline, ALaterVertexDescriptionReplacesTheEarlierOne) {
    handle_RenderPipeline_t* p = make({desc(LTGShaderType::VERTEX, kVertexPositionOnly), desc(LTGShaderType::VERTEX, kVertex),
                                       desc(LTGShaderType::FRAGMENT, kFragment)});
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(vertexOf(p)->name(), "vmain");
    if (legacy()) {
        const Legacy* rec = RendererMetalOldCreator::toLegacyPipeline(p);
        ASSERT_EQ(rec->attributeCount, 2);
        EXPECT_STREQ(rec->attributes[1].name, "texcoord");
        EXPECT_EQ(rec->attributes[1].index, 1u);
        EXPECT_EQ(rec->attributes[1].semantic, static_cast<int32_t>(LTGVertexAttribType::TEXCOORD0));
    } else {
        const MTL::AttributeMap& map = *MTL::toRenderPipeline(p)->attributeMap;
        EXPECT_EQ(map.indexByName.at("texcoord"), 1u);
        EXPECT_EQ(map.semanticByIndex.at(0), static_cast<int64_t>(LTGVertexAttribType::POSITION));
        EXPECT_EQ(map.semanticByIndex.at(1), static_cast<int64_t>(LTGVertexAttribType::TEXCOORD0));
    }
    m_r->destroyPipeline(p);
}

TEST_P(GlRendererMetalPipeline, FunctionChoiceByTypeOrByFirstName) {
    EngineLogCapture log;
    handle_RenderPipeline_t* p = make({desc(LTGShaderType::VERTEX, kFragmentFirst), desc(LTGShaderType::FRAGMENT, kFragmentFirst)});
    ASSERT_NE(p, nullptr);
    if (legacy()) {
        // The legacy choice is the first name, whatever its kind; reflection then fails and is logged.
        EXPECT_EQ(vertexOf(p)->name(), "ffirst");
        EXPECT_EQ(log.count("RendererDevice: RendererMetal::createPipeline() failed:"), 1);
        EXPECT_TRUE(RendererMetalOldCreator::toLegacyPipeline(p)->symbolSlots.empty());
    } else {
        EXPECT_EQ(vertexOf(p)->name(), "vsecond");
    }
    m_r->destroyPipeline(p);
}

TEST_P(GlRendererMetalPipeline, ReflectionKeepsTheUniformBlockTexturesSamplersAndImages) {
    handle_RenderPipeline_t* p = make({desc(LTGShaderType::VERTEX, kVertex), desc(LTGShaderType::FRAGMENT, kFragment)});
    ASSERT_NE(p, nullptr);
    const std::unordered_map<std::string, SymbolType> names = m_r->getUniformNames(p);
    if (legacy()) {
        const Legacy* rec = RendererMetalOldCreator::toLegacyPipeline(p);
        auto typeOf = [&](const std::string& name, bool fragment) {
            const auto& slots = rec->symbolSlots.at(name);
            const int32_t slot = fragment ? slots.second : slots.first;
            return slot < 0 ? -1 : rec->symbols[static_cast<size_t>(slot)].type;
        };
        // The uniform block is one buffer symbol in each stage.
        EXPECT_GE(rec->symbolSlots.at("buffer").first, 0);
        EXPECT_GE(rec->symbolSlots.at("buffer").second, 0);
        EXPECT_EQ(typeOf("buffer", false), 200);
        EXPECT_EQ(rec->symbols[static_cast<size_t>(rec->symbolSlots.at("buffer").first)].dataSize, 80);
        EXPECT_EQ(typeOf("tex", true), 123);  // sampled: a sampler shares its index
        EXPECT_EQ(typeOf("img", true), 173);  // alone: an image
        EXPECT_EQ(rec->symbols[static_cast<size_t>(rec->symbolSlots.at("img").second)].binding, 2u);
        EXPECT_EQ(rec->stageSymbolCount[0], 1);
        EXPECT_EQ(names.at("tex"), static_cast<SymbolType>(123));
        EXPECT_EQ(names.at("buffer"), static_cast<SymbolType>(200));
    } else {
        const MTL::RenderPipelineMetal* rec = MTL::toRenderPipeline(p);
        for (const MTL::SymbolMetal* s : {&rec->vertexSymbols, &rec->fragmentSymbols}) {
            ASSERT_TRUE(s->uniformOffsets);
            EXPECT_EQ(s->uniformOffsets->at("a"), 0u);
            EXPECT_EQ(s->uniformOffsets->at("b"), 16u);
            EXPECT_EQ(s->uniformBufferSize, 80u);
            EXPECT_EQ(s->uniformBufferIndex, 0u);
        }
        EXPECT_EQ(rec->fragmentSymbols.textureIndices.at("tex"), 1u);
        EXPECT_EQ(rec->fragmentSymbols.textureIndices.at("img"), 2u);
        EXPECT_EQ(rec->fragmentSymbols.samplerIndices, (std::set<uint64_t>{1}));
        EXPECT_EQ(rec->fragmentSymbols.bufferIndices.at("Extra"), 3u);
        EXPECT_TRUE(rec->vertexSymbols.textureIndices.empty());
        // Members of the block, once each; the buffer after the block is not a name.
        EXPECT_EQ(names.size(), 2u);
        EXPECT_EQ(names.at("a"), SymbolType::Float4);
        EXPECT_EQ(names.at("b"), static_cast<SymbolType>(28));
        EXPECT_EQ(names.count("Extra"), 0u);
    }
    m_r->destroyPipeline(p);
}

struct ThreadgroupCase {
    const char* name;
    const char* code;
    uint64_t size[3];
};

TEST_P(GlRendererMetalPipeline, ThreadgroupSizesComeFromTheNameUnlessALayoutIsDeclared) {
    const ThreadgroupCase cases[] = {
        {"main", "#version 320 es\n#pragma function main kernel\nvoid main() {}\n", {1, 1, 1}},
        {"k_32x8", "#version 320 es\n#pragma function k_32x8 kernel\nvoid main() {}\n", {32, 8, 1}},
        {"k_abc", "#version 320 es\n#pragma function k_abc kernel\nvoid main() {}\n", {1, 1, 1}},
        {"blur_8", "#version 320 es\n#pragma function blur_8 kernel\nvoid main() {}\n", {8, 1, 1}},
        {"layout wins", "#version 320 es\n#pragma function k_4x2 kernel\nlayout(local_size_x = 8, local_size_y = 8) in;\nvoid main() {}\n",
         {8, 8, 1}},
    };
    for (const ThreadgroupCase& c : cases) {
        SCOPED_TRACE(c.name);
        handle_ComputePipeline_t* p = m_r->createPipeline(desc(LTGShaderType::COMPUTE, c.code));
        ASSERT_NE(p, nullptr);
        for (int i = 0; i < 3; ++i) {
            const uint64_t got = legacy() ? RendererMetalOldCreator::toLegacyPipeline(p)->threadgroupSize[i]
                                          : MTL::toComputePipeline(p)->threadsPerThreadgroup[i];
            EXPECT_EQ(got, c.size[i]) << "axis " << i;
        }
        m_r->destroyPipeline(p);
    }
}

TEST_P(GlRendererMetalPipeline, ComputeReflectionAndItsFailureLines) {
    const char* kernel = "#version 320 es\n#pragma function k kernel\n"
                         "layout(std430, binding = 2) buffer Out { vec4 values[]; };\n"
                         "layout(binding = 4) uniform highp sampler2D src;\n"
                         "void main() { values[0] = texture(src, vec2(0.5)); }\n";
    handle_ComputePipeline_t* p = m_r->createPipeline(desc(LTGShaderType::COMPUTE, kernel));
    ASSERT_NE(p, nullptr);
    if (legacy()) {
        const Legacy* rec = RendererMetalOldCreator::toLegacyPipeline(p);
        EXPECT_TRUE(rec->computePipelineState);
        EXPECT_EQ(rec->symbolSlots.at("Out").second, -1);
        EXPECT_EQ(rec->symbols[static_cast<size_t>(rec->symbolSlots.at("Out").first)].binding, 2u);
        EXPECT_EQ(rec->symbols[static_cast<size_t>(rec->symbolSlots.at("src").first)].type, 123);
        EXPECT_EQ(rec->stageSymbolCount[0], 2);
    } else {
        const MTL::ComputePipelineMetal* rec = MTL::toComputePipeline(p);
        EXPECT_TRUE(rec->pipelineState);
        EXPECT_EQ(rec->symbols.bufferIndices.at("Out"), 2u);
        EXPECT_EQ(rec->symbols.textureIndices.at("src"), 4u);
        EXPECT_EQ(rec->symbols.samplerIndices.count(4), 1u);
    }
    m_r->destroyPipeline(p);

    EngineLogCapture log;
    EXPECT_EQ(m_r->createPipeline(desc(LTGShaderType::COMPUTE, "ab", 2)), nullptr);  // too short to be code
    handle_ComputePipeline_t* none = m_r->createPipeline(desc(LTGShaderType::COMPUTE, kVertex));
    if (legacy()) {
        // The legacy path takes the first function whatever it is; its state fails and is logged.
        ASSERT_NE(none, nullptr);
        EXPECT_FALSE(RendererMetalOldCreator::toLegacyPipeline(none)->computePipelineState);
        EXPECT_EQ(log.count("a compute pipeline needs a kernel function"), 1);
        m_r->destroyPipeline(none);
    } else {
        EXPECT_EQ(none, nullptr);
        EXPECT_EQ(log.count("Entry Point Not Found!"), 1);
    }
}

TEST_P(GlRendererMetalPipeline, ALibraryErrorIsLoggedWithEachGenerationsTag) {
    EngineLogCapture log;
    const char* broken = "#version 320 es\n#pragma function broken vertex\nvoid main() { nope; }\n";
    EXPECT_EQ(make({desc(LTGShaderType::VERTEX, broken), desc(LTGShaderType::FRAGMENT, kFragment)}), nullptr);
    ASSERT_EQ(log.count("RendererDevice: RendererMetal::createPipeline() failed: function broken"), 1);
    for (const std::string& line : log.lines()) {
        if (line.find("failed: function broken") == std::string::npos) continue;
        EXPECT_EQ(line.find("[[") != std::string::npos, !legacy()) << line;
    }
}

// Code that starts "MTLB" is a packed library, loaded from the bytes given.
TEST_P(GlRendererMetalPipeline, PackedLibrariesLoadFromTheirBytes) {
    const std::vector<uint8_t> vertex = platform::mtl::packLibrary(
        {{"vp", platform::mtl::FunctionType::Vertex,
          "#version 320 es\nlayout(location = 0) in vec4 position;\nvoid main() { gl_Position = position; }\n"}});
    const std::vector<uint8_t> fragment = platform::mtl::packLibrary(
        {{"fp", platform::mtl::FunctionType::Fragment,
          "#version 320 es\nprecision highp float;\nout vec4 color;\nvoid main() { color = vec4(1.0); }\n"}});
    ShaderDesc v, f;
    v.stage = LTGShaderType::VERTEX;
    v.data = reinterpret_cast<const char*>(vertex.data());
    v.size = static_cast<int>(vertex.size());
    f.stage = LTGShaderType::FRAGMENT;
    f.data = reinterpret_cast<const char*>(fragment.data());
    f.size = static_cast<int>(fragment.size());
    handle_RenderPipeline_t* p = make({v, f});
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(vertexOf(p)->name(), "vp");
    m_r->destroyPipeline(p);
    // A container cut short is an error, logged, and gives no pipeline.
    EngineLogCapture log;
    v.size = static_cast<int>(vertex.size() - 3);
    EXPECT_EQ(make({v, f}), nullptr);
    EXPECT_EQ(log.count("library container truncated or malformed"), 1);
}

INSTANTIATE_TEST_SUITE_P(GlBothGenerations, GlRendererMetalPipeline, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Current" : "Legacy"; });

}  // namespace
}  // namespace LustrinEngine
