#include <gtest/gtest.h>

#include "effect/effect_framework/res/ProgramAsset.h"
#include "effect/effect_framework/res/ResourceLoaderFactory.h"
#include "effect/effect_framework/res/tests/AssetTestSupport.h"
#include "platform/gl/testing/GlTestFixture.h"
#include "render_core/core/Program.h"
#include "render_core/render/gles30/ProgramManagerGLES30.h"

using namespace VQE;

namespace {

class GlProgramResourceLoader : public platform::testing::GlTest {};

const char* kVertex = R"(attribute vec4 a_position;
void main() { gl_Position = a_position; })";
const char* kFragment = R"(precision mediump float;
void main() { gl_FragColor = vec4(1.0); })";

}  // namespace

TEST_F(GlProgramResourceLoader, BuildsTheProgramOrReportsFailure) {
    registerBaseResourceLoaders();
    const std::string dir = assettest::scratchDir("gl-program");
    assettest::writeText(dir + "/ok.vert", kVertex);
    assettest::writeText(dir + "/ok.frag", kFragment);
    assettest::writeText(dir + "/broken.frag", "void main() { this is not glsl }");
    struct Case {
        const char* fragment;
        bool ok;
    } cases[] = {{"ok.frag", true}, {"broken.frag", false}};
    for (const auto& c : cases) {
        VRC::ProgramManagerGLES30 programs;
        RenderResourceContext ctx;
        ctx.programManager = &programs;
        ProgramAsset asset("prog", "ok.vert", c.fragment);
        asset.setRootDir(dir);
        asset.load();
        ASSERT_TRUE(asset.isLoaded());
        ResourceList out;
        EXPECT_EQ(ResourceLoaderFactory::loadResource(&asset, &ctx, out), c.ok) << c.fragment;
        ASSERT_EQ(out.size(), c.ok ? 1u : 0u);
        if (c.ok) {
            auto* program = dynamic_cast<VRC::Program*>(out.front().get());
            ASSERT_NE(program, nullptr);
            EXPECT_EQ(program->getName(), "prog");
            EXPECT_NE(program->getProgramId(), 0u);
        }
    }
    RenderResourceContext none;
    ProgramAsset asset("prog", "ok.vert", "ok.frag");
    asset.setRootDir(dir);
    asset.load();
    ResourceList out;
    EXPECT_FALSE(ResourceLoaderFactory::loadResource(&asset, &none, out));
}
