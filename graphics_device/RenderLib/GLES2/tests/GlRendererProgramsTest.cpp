// Programs of the GLES2 device on a real context: the uniform-kind helpers,
// reflection (units, names, property list, flip links), and the failure
// paths, which must leave no GL object behind.

#include <gtest/gtest.h>
#include <GLES3/gl3.h>

#include <algorithm>
#include <string>
#include <vector>

#include "foundation/tests/EngineLogCapture.h"
#include "graphics_device/RenderLib/GLES2/GLES2Records.h"
#include "graphics_device/RenderLib/GLES2/SymbolTypes.h"
#include "graphics_device/RenderLib/GLES2/tests/RendererFixture.h"

namespace {

using namespace LustrinEngine;
using calv_testing::EngineLogCapture;
using gles_testing::GlRendererFixture;

TEST(SymbolTypes, HelpersFollowTheKindTable) {
    struct Case {
        int code, base, dimension, size;
    };
    const Case cases[] = {
        {10, 10, 1, 4},  {12, 10, 3, 12}, {13, 10, 4, 16}, {15, 14, 2, 8},   {18, 18, 1, 4},   {21, 18, 4, 16},
        {22, 22, 1, 4},  {24, 22, 3, 12}, {25, 22, 4, 16}, {26, 26, 1, 16},  {27, 27, 1, 36},  {28, 28, 1, 64},
        {123, 123, 1, 4}, {125, 125, 1, 4}, {0, 0, 1, 0},  {29, 29, 1, -1},  {200, 200, 1, -1},
    };
    for (const Case& c : cases) {
        const auto t = static_cast<SymbolType>(c.code);
        EXPECT_EQ(static_cast<int>(baseSymbolType(t)), c.base) << c.code;
        EXPECT_EQ(symbolDimension(t), c.dimension) << c.code;
        EXPECT_EQ(symbolSize(t), c.size) << c.code;
    }
    struct GlCase {
        GLenum gl;
        int code, size;
    };
    const GlCase glCases[] = {{GL_FLOAT, 22, 4},       {GL_FLOAT_VEC3, 24, 12}, {GL_INT_VEC4, 21, 16},
                              {GL_BOOL_VEC2, 11, 8},   {GL_FLOAT_MAT3, 27, 36}, {GL_FLOAT_MAT4, 28, 64},
                              {GL_SAMPLER_2D, 123, 4}, {GL_SAMPLER_CUBE, 125, 4}, {GL_SAMPLER_3D, 0, 0},
                              {GL_UNSIGNED_INT, 0, 0}};
    for (const GlCase& c : glCases) {
        EXPECT_EQ(static_cast<int>(SymbolTypeMap(c.gl).type), c.code) << c.gl;
        EXPECT_EQ(SymbolTypeMap(c.gl).size, c.size) << c.gl;
    }
    EXPECT_EQ(ShaderTypeMap(LTGShaderType::VERTEX), static_cast<GLenum>(GL_VERTEX_SHADER));
    EXPECT_EQ(ShaderTypeMap(LTGShaderType::FRAGMENT), static_cast<GLenum>(GL_FRAGMENT_SHADER));
    EXPECT_EQ(ShaderTypeMap(LTGShaderType::COMPUTE), 0u);
}

const char* kVertex =
    "attribute vec4 aPosition;\n"
    "attribute vec2 aTexcoord_with_a_name_longer_than_thirty_one_characters;\n"
    "varying vec2 vUv;\n"
    "void main() {\n"
    "  gl_Position = aPosition;\n"
    "  vUv = aTexcoord_with_a_name_longer_than_thirty_one_characters;\n"
    "}\n";

const char* kFragment =
    "precision mediump float;\n"
    "varying vec2 vUv;\n"
    "uniform sampler2D a[2];\n"
    "uniform vec4 c;\n"
    "uniform samplerCube b;\n"
    "uniform float m[3];\n"
    "void main() {\n"
    "  gl_FragColor = texture2D(a[0], vUv) + texture2D(a[1], vUv) + textureCube(b, vec3(vUv, 1.0)) + c * m[2];\n"
    "}\n";

class GlRendererPrograms : public GlRendererFixture {
protected:
    handle_RenderPipeline_t* build(const char* vertex, const char* fragment) {
        return buildPipeline(vertex, fragment, attribs);
    }
    static SymbolGLES2& symbol(handle_RenderPipeline_t* p) { return *RendererGLES2::symbolOf(p); }
    static const uniform_info& uniform(handle_RenderPipeline_t* p, const std::string& name) {
        return symbol(p).uniforms[symbol(p).uniformIndex.at(name)];
    }
    VertexAttribMapWrap attribs;
};

TEST_F(GlRendererPrograms, SamplersGetRunningUnitsUploadedAtCreation) {
    attribs.setAttribType("aPosition", LTGVertexAttribType::POSITION);
    handle_RenderPipeline_t* p = build(kVertex, kFragment);
    ASSERT_NE(p, nullptr);
    const uniform_info& a = uniform(p, "a");
    const uniform_info& b = uniform(p, "b");
    const uniform_info& c = uniform(p, "c");
    EXPECT_EQ(a.type, SymbolType::Texture2D);
    EXPECT_EQ(a.count, 2);
    EXPECT_EQ(b.type, SymbolType::TextureCube);
    EXPECT_EQ(c.type, SymbolType::Float4);
    EXPECT_EQ(c.elementSize, 16);
    EXPECT_TRUE(c.units.empty());
    // Units run in the order GL lists the uniforms: a, c, b give 0, 1 | 2.
    std::vector<int> all = a.units;
    all.insert(all.end(), b.units.begin(), b.units.end());
    std::sort(all.begin(), all.end());
    EXPECT_EQ(all, (std::vector<int>{0, 1, 2}));
    ASSERT_EQ(a.units.size(), 2u);
    EXPECT_EQ(a.units[1], a.units[0] + 1);
    ASSERT_LT(symbol(p).uniformIndex.at("a"), symbol(p).uniformIndex.at("b"));
    EXPECT_EQ(a.units, (std::vector<int>{0, 1}));
    EXPECT_EQ(b.units, (std::vector<int>{2}));
    // What the program holds is what was recorded.
    GLint unit = -1;
    const GLuint program = symbol(p).program;
    glGetUniformiv(program, glGetUniformLocation(program, "a[1]"), &unit);
    EXPECT_EQ(unit, a.units[1]);
    glGetUniformiv(program, b.location, &unit);
    EXPECT_EQ(unit, b.units[0]);
    // Arrays are entered under their base name.
    EXPECT_EQ(uniform(p, "m").count, 3);
    EXPECT_EQ(symbol(p).uniformIndex.count("m[0]"), 0u);
    // Attributes: whole names, semantics from the map, match-by-name default.
    std::vector<std::string> names;
    for (const auto& attribute : symbol(p).attributes) {
        names.push_back(attribute.name);
        if (attribute.name == "aPosition") EXPECT_EQ(attribute.semantic, LTGVertexAttribType::POSITION);
        else EXPECT_EQ(attribute.semantic, LTGVertexAttribType::UNKOWN);
        EXPECT_NE(attribute.location, -1);
        EXPECT_TRUE(symbol(p).attribMask & (1u << attribute.location));
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"aPosition", "aTexcoord_with_a_name_longer_than_thirty_one_characters"}));
    const auto kinds = device->getUniformNames(p);
    EXPECT_EQ(kinds.size(), 4u);
    EXPECT_EQ(kinds.at("b"), SymbolType::TextureCube);
    EXPECT_EQ(kinds.at("m"), SymbolType::Float);
    device->destroyPipeline(p);
    EXPECT_EQ(device->pipelineCount(), 0u);
    EXPECT_FALSE(glIsProgram(program));
    CALV_EXPECT_NO_GL_ERROR();
}

TEST_F(GlRendererPrograms, PropertyNamesMapToUniformsOrMinusOne) {
    device->setEnumNameList({"c", "not_a_uniform", "m"});
    handle_RenderPipeline_t* p = build(kVertex, kFragment);
    ASSERT_NE(p, nullptr);
    const auto& list = symbol(p).propertyUniforms;
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0], symbol(p).uniformIndex.at("c"));
    EXPECT_EQ(list[1], -1);
    EXPECT_EQ(list[2], symbol(p).uniformIndex.at("m"));
    device->destroyPipeline(p);
}

TEST_F(GlRendererPrograms, LongUniformNamesAreReadWhole) {
    const std::string longName(150, 'u');
    const std::string fragment = "precision mediump float;\nuniform vec4 " + longName +
                                 ";\nvoid main() { gl_FragColor = " + longName + "; }\n";
    handle_RenderPipeline_t* p = build("attribute vec4 p;\nvoid main() { gl_Position = p; }\n", fragment.c_str());
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(symbol(p).uniformIndex.count(longName), 1u);
    EXPECT_NE(uniform(p, longName).location, -1);
    device->destroyPipeline(p);
}

class GlRendererProgramsPatched : public GlRendererPrograms {
protected:
    unsigned flags() const override { return kGLFlagYFlipPatch; }
};

TEST_F(GlRendererProgramsPatched, SamplersAreLinkedToTheirFlipComponent) {
    handle_RenderPipeline_t* p = build(kVertex, kFragment);
    ASSERT_NE(p, nullptr);
    const uniform_info& a = uniform(p, "a");
    ASSERT_TRUE(a.hasFlip);
    ASSERT_GE(a.flipUniform, 0);
    const uniform_info& flag = symbol(p).uniforms[a.flipUniform];
    EXPECT_EQ(flag.type, SymbolType::Float4);
    EXPECT_GE(a.flipComponent, 0);
    EXPECT_LT(a.flipComponent, 4);
    EXPECT_EQ(symbol(p).uniformIndex.count("u_Is_Y_up"), 1u);
    device->destroyPipeline(p);
    CALV_EXPECT_NO_GL_ERROR();
}

// Failures: what they log and that they leave nothing alive.
struct FailureCase {
    const char* label;
    const char* vertex;
    const char* fragment;
    bool patched;
    std::vector<std::string> logged;
};

class GlRendererProgramFailures : public GlRendererPrograms, public ::testing::WithParamInterface<FailureCase> {
protected:
    unsigned flags() const override { return GetParam().patched ? unsigned(kGLFlagYFlipPatch) : 0u; }
};

const char* kBrokenFragment = "precision mediump float;\nvoid main() { gl_FragColor = vec4(oops_undeclared); }\n";
const char* kVaryingVec3 = "attribute vec4 p;\nvarying vec3 v;\nvoid main() { v = p.xyz; gl_Position = p; }\n";
const char* kVaryingVec4 =
    "precision mediump float;\nvarying vec4 v;\nvoid main() { gl_FragColor = v; }\n";

TEST_P(GlRendererProgramFailures, LogAndLeaveNoGlObject) {
    const FailureCase& c = GetParam();
    const std::vector<std::string> before = platform::testing::liveGlObjects();
    EngineLogCapture log;
    EXPECT_EQ(build(c.vertex, c.fragment), nullptr);
    for (const std::string& text : c.logged) EXPECT_GE(log.count(text), 1) << text;
    EXPECT_EQ(platform::testing::liveGlObjects(), before);
    EXPECT_EQ(device->pipelineCount(), 0u);
    CALV_EXPECT_NO_GL_ERROR();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GlRendererProgramFailures,
    ::testing::Values(
        FailureCase{"patchedCompile", kVertex, kBrokenFragment, true,
                    {"Compile Shader failed:", "Compile Error:", "original Shader:", "oops_undeclared"}},
        FailureCase{"plainCompile", kVertex, kBrokenFragment, false, {"Compile Shader failed:", "oops_undeclared"}},
        FailureCase{"patchedLink", kVaryingVec3, kVaryingVec4, true,
                    {"Link Error:", "original Shaders:", "----------", "varying vec4 v;"}},
        FailureCase{"plainLink", kVaryingVec3, kVaryingVec4, false, {"Link Error:"}}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
