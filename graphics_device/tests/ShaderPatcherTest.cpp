// Passes of the y-flip patchers on small sources, both patchers where they agree.
#include <gtest/gtest.h>

#include "graphics_device/RenderLib/GLES2/ShaderPatcherV2.h"
#include "graphics_device/tests/FlipPatchFixtures.h"

using namespace flip_fixtures;
using namespace LustrinEngine;

namespace {

using Samplers = std::unordered_map<std::string, uint64_t>;

int count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + what.size())) ++n;
    return n;
}

const LTGShaderType FS = LTGShaderType::FRAGMENT, VS = LTGShaderType::VERTEX;

TEST(ShaderPatcherTest, StartsWithTheFirstPatcherAndSwitches) {
    EXPECT_TRUE(ShaderPatcher::s_useOldPatcher);
    const std::string source = "#version 300 es\nprecision mediump float;\nuniform sampler2D t;\nin vec2 v;\n"
                               "out vec4 o;\nvoid main() { o = texture(t, v); }\n";
    Samplers a, b;
    EXPECT_NE(patchWith(true, FS, source, a).find("texture_yFlip(u_is_texture_0_flip_[0], t, v)"), std::string::npos);
    EXPECT_NE(patchWith(false, FS, source, b).find("texture(t, Flip_v(u_is_texture_0_flip_[0], v))"), std::string::npos);
    EXPECT_TRUE(ShaderPatcher::s_useOldPatcher);
}

TEST(ShaderPatcherTest, VersionSelectsTheSamplerTypes) {
    struct Case {
        std::string source;
        int version;
        size_t samplers;
    } cases[] = {
        {"uniform sampler2D b;\nuniform isampler2D a;\nvoid main() {}\n", 100, 1},
        {"#version 300 es\nuniform sampler2D b;\nuniform isampler2D a;\nvoid main() {}\n", 300, 2},
        {"#version 310 es\nuniform sampler2D b;\nuniform sampler2DArray a;\nvoid main() {}\n", 310, 2},
        {"#version 320 es\nuniform sampler2D b;\nuniform isampler2D a;\nvoid main() {}\n", 320, 1},
        {"#version\nuniform sampler2D b;\nuniform isampler2D a;\nvoid main() {}\n", 100, 1},
    };
    for (const Case& c : cases) {
        ShaderPatcherV2 patcher;
        Samplers samplers;
        patcher.patch(FS, c.source, samplers, 4096);
        EXPECT_EQ(patcher.version(), c.version) << c.source;
        EXPECT_EQ(samplers.size(), c.samplers) << c.source;
        EXPECT_EQ(samplers.count("b"), 1u);
    }
}

TEST(ShaderPatcherTest, SamplerRegistration) {
    struct Case {
        std::string declarations;
        Samplers expected;
    } cases[] = {
        {"uniform highp sampler2D tex;", {{"tex", 0}}},
        {"sampler2D tex;", {}},
        {"uniform sampler2D a, b;", {{"a", 0}, {"b", 1}}},
        {"uniform sampler2D arr[2], c;", {{"arr", 0}, {"c", 1}}},
        {"uniform sampler2D x;\nuniform lowp sampler2D y;", {{"x", 0}, {"y", 1}}},
    };
    for (bool old : {true, false})
        for (const Case& c : cases) {
            Samplers samplers;
            const std::string out = patchWith(old, FS, "precision mediump float;\n" + c.declarations + "\nvoid main() {}\n",
                                              samplers);
            EXPECT_EQ(samplers, c.expected) << c.declarations;
            EXPECT_EQ(count(out, "uniform lowp vec4 u_is_texture_0_flip_;"), c.expected.empty() ? 0 : 1);
        }
}

TEST(ShaderPatcherTest, FlagNamesPackFourSamplersToAUniform) {
    const TexFlipUniformInfo info = ShaderPatcher::getFlipTexUniformInfo(5);
    EXPECT_EQ(info.type, 25);
    EXPECT_EQ(info.name, "u_is_texture_1_flip_");
    EXPECT_EQ(info.component, 1);
    EXPECT_EQ(ShaderPatcherV2::getFlipTexUniformInfo(4).component, 0);
    EXPECT_EQ(ShaderPatcher::getFlipTextureSwitchUniformName(5), "u_is_texture_1_flip_[1]");
    EXPECT_EQ(ShaderPatcher::getFlipTextureSwitchVariableName("img"), "img_fLiP");
    Samplers samplers;
    const std::string out = patchWith(false, FS, readText(dataPath("five_samplers.frag")), samplers);
    EXPECT_EQ(samplers.size(), 5u);
    EXPECT_EQ(samplers["s4"], 4u);
    EXPECT_EQ(count(out, "uniform lowp vec4 u_is_texture_0_flip_;\nuniform lowp vec4 u_is_texture_1_flip_;\n"), 1);
    EXPECT_EQ(count(out, "Flip_v(u_is_texture_1_flip_[0], vTexCoord)"), 1);
}

TEST(ShaderPatcherTest, InsertionsGoToTheMarkerOrAfterDirectives) {
    for (bool old : {true, false}) {
        Samplers a, b, c;
        const std::string marked = patchWith(old, FS, readText(dataPath("marker.frag")), a);
        const size_t marker = marked.find("#define le_insert_flip_uniform");
        EXPECT_LT(marked.find("uniform lowp vec4 u_is_texture_0_flip_;"), marker);
        EXPECT_GT(marked.find("uniform lowp vec4 u_is_texture_0_flip_;"), marked.find("#extension"));
        const std::string bare = patchWith(old, FS, "uniform sampler2D t;\nvoid main() {}\n", b);
        // Later insertions go before earlier ones, all ahead of the source's own text.
        EXPECT_EQ(bare.rfind(old ? "precision lowp float;\n" : "precision mediump float;\n", 0), 0u);
        EXPECT_LT(bare.find("uniform lowp vec4 u_is_texture_0_flip_;"), bare.find("uniform sampler2D t;"));
        const std::string versioned = patchWith(old, VS, "#version 300 es\nvoid main() {}\n", c);
        EXPECT_EQ(versioned.rfind("#version 300 es\n", 0), 0u);
        EXPECT_NE(versioned.find("uniform lowp float u_Is_Y_up;\nvoid main()"), std::string::npos);
    }
}

TEST(ShaderPatcherTest, LargeMat4ArrayIsCutOnlyOnSmallDevices) {
    const std::string source = readText(dataPath("early_return.vert"));
    for (bool old : {true, false}) {
        Samplers a, b;
        const std::string small = patchWith(old, VS, source, a, 256);
        EXPECT_EQ(count(small, "uniform mat4 bones[50];"), 1);
        EXPECT_EQ(count(small, "uniform mat4 other[64];"), 1);
        EXPECT_EQ(count(patchWith(old, VS, source, b, 4096), "uniform mat4 bones[80];"), 1);
        EXPECT_EQ(count(small, "gl_Position.y *= u_Is_Y_up;"), 3);
    }
}

TEST(ShaderPatcherTest, DoNotPatchMarkerLeavesTextAndMapAlone) {
    const std::string source = readText(dataPath("do_not_patch.frag"));
    for (bool old : {true, false}) {
        Samplers samplers = {{"keep", 7}};
        EXPECT_EQ(patchWith(old, FS, source, samplers), source);
        EXPECT_EQ(samplers, (Samplers{{"keep", 7}}));
    }
}

TEST(ShaderPatcherTest, PrecisionStatements) {
    const std::string es300 = "#version 300 es\nprecision highp sampler2DArray;\nuniform sampler2D t;\n"
                              "void main() { vec4 c = texture(t, vec2(0.0)); }\n";
    Samplers s1, s2, s3, s4;
    const std::string oldFs = patchWith(true, FS, es300, s1);
    EXPECT_EQ(count(oldFs, "precision lowp "), 7);  // float and six sampler types
    EXPECT_EQ(count(oldFs, "precision lowp sampler2DArray;"), 0);
    const std::string newFs = patchWith(false, FS, es300, s2);
    EXPECT_EQ(count(newFs, "precision mediump float;\n"), 1);
    EXPECT_EQ(count(newFs, "precision lowp"), 0);
    EXPECT_EQ(count(patchWith(false, VS, es300, s3), "precision mediump"), 0);
    // In a vertex shader the wrappers with a bias are neither declared nor defined.
    EXPECT_EQ(count(patchWith(true, VS, es300, s4), "bias"), 0);
}

TEST(ShaderPatcherTest, CallsThatAreNotFlaggedLookupsStayAsTheyAre) {
    const std::string source = "#version 300 es\nprecision mediump float;\nuniform sampler2D t;\nout vec4 o;\n"
                               "vec4 g(vec2 a, sampler2D s) { return vec4(a, 0.0, 1.0); }\n"
                               "void main() { ivec2 n = textureSize(t, 0); o = textureGather(t, vec2(n)) + "
                               "f(vec2(0.0), t); }\n";
    for (bool old : {true, false}) {
        Samplers samplers;
        const std::string out = patchWith(old, FS, source, samplers);
        EXPECT_EQ(count(out, "textureSize(t, 0)"), 1);
        EXPECT_EQ(count(out, "textureGather(t, vec2(n))"), 1);
        EXPECT_EQ(count(out, "f(vec2(0.0), t)"), 1);
        EXPECT_EQ(count(out, "vec4 g(vec2 a, float s_fLiP, sampler2D s)"), 1);
    }
}

TEST(ShaderPatcherTest, FetchOffsetTakesTheLevelForTheHeight) {
    const std::string source = "#version 300 es\nprecision mediump float;\nuniform sampler2D t;\nuniform int lod;\n"
                               "out vec4 o;\nvoid main() { o = texelFetchOffset(t, ivec2(1), lod, ivec2(1, 0)); }\n";
    for (bool old : {true, false}) {
        Samplers samplers;
        const std::string out = patchWith(old, FS, source, samplers);
        EXPECT_EQ(count(out, "texelFetchOffset(t, Fetch_Flip_v(u_is_texture_0_flip_[0], textureSize(t, lod).y, "
                             "ivec2(1)), lod, ivec2((ivec2(1, 0)).x, -(ivec2(1, 0)).y))"),
                  1)
            << out;
    }
}

}  // namespace

namespace {

TEST(ShaderPatcherV2Test, PatchTextureCallWrapsTheCoordinate) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"texelFetch(u_tex, ivec2(x, y), 0)",
         "texelFetch(u_tex, Fetch_Flip_v(F, textureSize(u_tex, 0).y, ivec2(x, y)), 0)"},
        {"textureProj(u_tex, p)", "textureProj(u_tex, Proj_Flip_v(F, p))"},
        {"textureGrad(u_arr, vec3(uv, layer), dx, dy)", "textureGrad(u_arr, Flip_v(F, vec3(uv, layer)), dx, dy)"},
        {"textureSize(u_tex, 0)", "textureSize(u_tex, 0)"},
        {"texture(u_tex, vec2(a, b", "texture(u_tex, vec2(a, b"},  // never closed: left alone
        {"texture(u_tex)", "texture(u_tex)"},
    };
    for (const Case& c : cases) {
        ShaderPatcherV2 patcher;
        std::string text = c.in;
        EXPECT_EQ(patcher.patchTextureCall(text, text.find("u_"), "F"), c.out.size() - c.in.size()) << c.in;
        EXPECT_EQ(text, c.out);
    }
    EXPECT_EQ(ShaderPatcherV2::getFlipVFuncDef("nope"), "");
    EXPECT_TRUE(ShaderPatcherV2::isTextureCall("texture2DProjLod", 100));
    EXPECT_FALSE(ShaderPatcherV2::isTextureCall("texture", 100));
    EXPECT_TRUE(ShaderPatcherV2::isTextureCall("textureProjGradOffset", 310));
}

}  // namespace

namespace {

// Every prefix of every fixture is a source cut off mid-token, mid-call or
// mid-body: patching it must end without reading past the text.
TEST(ShaderPatcherTest, TruncatedSourcesPatchWithoutRunningPastTheText) {
    for (const std::string& name : fixtureNames()) {
        const std::string source = readText(dataPath(name));
        for (bool old : {true, false})
            for (size_t length = 0; length <= source.size(); ++length) {
                Samplers samplers;
                // Patching adds text and removes only comments and array sizes.
                const std::string cut = source.substr(0, length);
                const std::string out = patchWith(old, stageOf(name), cut, samplers);
                if (cut.find("/*") == std::string::npos && cut.find("//") == std::string::npos &&
                    cut.find("mat4") == std::string::npos)
                    EXPECT_GE(out.size(), cut.size()) << name << " cut at " << length;
            }
    }
}

}  // namespace
