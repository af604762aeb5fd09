// The mix layouts on a real context: the grid's cells and sampler map, the
// wait for every input, and the UV atlas counter as the package shader sees it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "effect/Features/Mix/MixFeature.h"
#include "effect/Features/Mix/MixFilter.h"
#include "effect/Features/Mix/MixFilterColRow.h"
#include "effect/Features/Mix/MixFilterUV.h"
#include "effect/Features/Mix/MixParser.h"
#include "effect/effect_framework/protocol/tests/GlChainTestSupport.h"
#include "render_core/core/CBundle.h"
#include "render_core/core/Program.h"
#include "render_core/core/ProgramManager.h"
#include "render_core/testing/LogCapture.h"

namespace {

constexpr unsigned kW = 16;
constexpr unsigned kH = 16;

struct Rgba {
    unsigned char r, g, b, a;
};
const Rgba kColours[] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 0, 255}};
const Rgba kDefault = {255, 0, 255, 255};

std::vector<unsigned char> solid(const Rgba& c, unsigned w = 4, unsigned h = 4) {
    std::vector<unsigned char> p(w * h * 4);
    for (size_t i = 0; i < p.size(); i += 4) {
        p[i] = c.r;
        p[i + 1] = c.g;
        p[i + 2] = c.b;
        p[i + 3] = c.a;
    }
    return p;
}

// The colour at pixel (x, y), y counted from the bottom as GL reads back.
Rgba at(const std::vector<unsigned char>& image, unsigned x, unsigned y) {
    const unsigned char* p = &image[(y * kW + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

void expectColour(const Rgba& actual, const Rgba& expected, const std::string& where) {
    EXPECT_NEAR(actual.r, expected.r, 1) << where;
    EXPECT_NEAR(actual.g, expected.g, 1) << where;
    EXPECT_NEAR(actual.b, expected.b, 1) << where;
}

VQE::vqe_mix_colrow_st* gridRecord(int columns, int rows, std::vector<int> map) {
    auto* grid = new VQE::vqe_mix_colrow_st();
    grid->columns = columns;
    grid->rows = rows;
    grid->samplerMap = std::move(map);
    grid->needblend = false;
    return grid;
}

class GlMixFilter : public chain_test::GlEngineTest {
protected:
    void TearDown() override {
        filters.clear();
        inputs.clear();
        chain_test::GlEngineTest::TearDown();
    }
    VRC::Texture* input(const Rgba& c) {
        inputs.push_back(upload(solid(c), 4, 4, ""));
        return inputs.back().get();
    }
    template <class F>
    F* make() {
        filters.push_back(std::make_unique<F>());
        F* f = static_cast<F*>(filters.back().get());
        prepare(*f, "mix", kW, kH);
        return f;
    }
    std::vector<std::unique_ptr<VQE::VQEFilter>> filters;
    std::vector<VRC::SharePtr<VRC::Texture>> inputs;
};

TEST_F(GlMixFilter, TwoByTwoGridPutsTheInputsInTheirQuadrants) {
    auto* filter = make<VQE::MixFilterColRow>();
    filter->setParam(gridRecord(2, 2, {0, 1, 2, 3}));
    filter->setInputTextureCount(4);
    for (int k = 0; k < 4; ++k) filter->setInputTexture(input(kColours[k]), k);
    VRC::CBundle bundle;
    filter->processNewFrame(bundle, 0);
    ASSERT_TRUE(filter->getOutputTexture());
    const std::vector<unsigned char> out = read(filter->getOutputTexture());
    CALV_EXPECT_NO_GL_ERROR();
    // Cell 0 bottom left, 1 bottom right, 2 top left, 3 top right.
    const unsigned q[4][2] = {{4, 4}, {12, 4}, {4, 12}, {12, 12}};
    for (int k = 0; k < 4; ++k) expectColour(at(out, q[k][0], q[k][1]), kColours[k], "cell " + std::to_string(k));
    const std::vector<std::vector<VRC::Vec3>>& cells = filter->getCellPositions();
    ASSERT_EQ(cells.size(), 4u);
    const float bounds[4][4] = {{-1, 0, 0, -1}, {0, 0, 1, -1}, {-1, 1, 0, 0}, {0, 1, 1, 0}};  // left top right bottom
    for (int k = 0; k < 4; ++k) {
        EXPECT_FLOAT_EQ(cells[k][0].x, bounds[k][0]);
        EXPECT_FLOAT_EQ(cells[k][0].y, bounds[k][1]);
        EXPECT_FLOAT_EQ(cells[k][2].x, bounds[k][2]);
        EXPECT_FLOAT_EQ(cells[k][2].y, bounds[k][3]);
    }
    EXPECT_FLOAT_EQ(filter->getCellScale(), 0.5f);
}

TEST_F(GlMixFilter, SamplerMapAndTheWaitForEveryInput) {
    auto* filter = make<VQE::MixFilterColRow>();
    filter->setParam(gridRecord(3, 1, {1, 0}));
    filter->setDefaultInputTexture(input(kDefault));
    filter->setInputTextureCount(3);
    VRC::CBundle bundle;
    filter->setInputTexture(input(kColours[0]), 0);
    filter->setInputTexture(input(kColours[1]), 1);
    filter->processNewFrame(bundle, 0);
    EXPECT_FALSE(filter->isSourceTextureReady());
    EXPECT_FALSE(filter->getOutputTexture());  // nothing rendered yet
    filter->setInputTexture(inputs[1].get(), 0);  // a repeated index counts as the third
    EXPECT_TRUE(filter->isSourceTextureReady());
    filter->processNewFrame(bundle, 0);
    ASSERT_TRUE(filter->getOutputTexture());
    const std::vector<unsigned char> out = read(filter->getOutputTexture());
    expectColour(at(out, 2, 8), kColours[1], "cell 0 shows input 1");
    expectColour(at(out, 8, 8), kColours[0], "cell 1 shows input 0");
    expectColour(at(out, 13, 8), kDefault, "cell 2 has no map entry");
}

TEST_F(GlMixFilter, MapEntriesBeyondTheSlotsShowTheDefaultInput) {
    auto* filter = make<VQE::MixFilterColRow>();
    filter->setParam(gridRecord(2, 1, {5, 0}));
    filter->setDefaultInputTexture(input(kDefault));
    filter->setInputTextureCount(1);
    filter->setInputTextureCount(-1);  // ignored
    EXPECT_EQ(filter->getInputSlots().size(), 1u);
    filter->setInputTexture(input(kColours[2]), 0);
    filter->setInputTexture(input(kColours[3]), 7);  // no such slot: neither kept nor counted
    VRC::CBundle bundle;
    filter->processNewFrame(bundle, 0);
    ASSERT_TRUE(filter->getOutputTexture());
    const std::vector<unsigned char> out = read(filter->getOutputTexture());
    expectColour(at(out, 4, 8), kDefault, "entry 5 has no slot");
    expectColour(at(out, 12, 8), kColours[2], "entry 0");
}

TEST_F(GlMixFilter, MixFilterHandsItsRecordToANewLayout) {
    VQE::MixFeature::registerFeature();
    auto* mix = make<VQE::MixFilter>();
    EXPECT_EQ(mix->checkResExistOrLoaded(), VQE::VQEFilter::RES_STATUS_READY);  // no layout yet
    mix->setInputTextureCount(2);
    auto* record = new VQE::vqe_filter_mix_st();
    record->mixType = "Mix_ColRow";
    record->layout.reset(gridRecord(2, 1, {0, 1}));
    mix->setParam(record);
    auto* grid = dynamic_cast<VQE::MixFilterColRow*>(mix->getRenderProtocol());
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->getTag(), "mix");
    EXPECT_EQ(grid->getRenderEngine(), m_engine.get());
    EXPECT_EQ(grid->getInputSlots().size(), 2u);  // the count given before the layout existed
    EXPECT_FALSE(record->layout);                  // the layout took its record over

    // Inputs reach the layout; it draws the frame.
    mix->setInputTexture(input(kColours[0]), 0);
    mix->setInputTexture(input(kColours[1]), 1);
    VRC::CBundle bundle;
    grid->processNewFrame(bundle, 0);
    ASSERT_TRUE(grid->getOutputTexture());
    const std::vector<unsigned char> out = read(grid->getOutputTexture());
    expectColour(at(out, 4, 8), kColours[0], "left");
    expectColour(at(out, 12, 8), kColours[1], "right");

    auto* unknown = new VQE::vqe_filter_mix_st();
    unknown->mixType = "Mix_Spiral";
    calv_test::LogCapture log;
    mix->setParam(unknown);
    EXPECT_FALSE(mix->getRenderProtocol());
    EXPECT_TRUE(log.contains("MixFilter: no layout filter for Mix_Spiral"));
}

// A package shader that writes the atlas cell it is given and the inputs' blue.
constexpr char kUvVertex[] = R"(attribute vec3 attPosition;
attribute vec2 attUV;
varying vec2 textureCoords;
void main() { gl_Position = vec4(attPosition, 1.0); textureCoords = attUV; })";
constexpr char kUvFragment[] = R"(precision mediump float;
varying vec2 textureCoords;
uniform sampler2D source0Sampler;
uniform sampler2D source1Sampler;
uniform sampler2D uvTextureSampler;
uniform float uOffset;
uniform float vOffset;
uniform float uvColumnNum;
uniform float uvRowNum;
void main() {
    // Drawn with alpha blending: the output is opaque where input 0 is.
    gl_FragColor = vec4(uOffset / 4.0, vOffset / 4.0,
                        texture2D(source1Sampler, textureCoords).b * texture2D(uvTextureSampler, textureCoords).r *
                            (uvColumnNum / 2.0) * (uvRowNum / 2.0),
                        texture2D(source0Sampler, textureCoords).a);
})";

TEST_F(GlMixFilter, UvCounterWalksTheAtlasAndRestarts) {
    auto* filter = make<VQE::MixFilterUV>();
    auto* record = new VQE::vqe_mix_uv_st();
    record->needblend = false;
    record->vertexShaderPath = "uv.vs";
    record->fragmentShaderPath = "uv.fs";
    record->uvImagePath = "atlas.png";
    record->uvCount = 3;
    record->uvColumnNum = 2;
    record->uvRowNum = 2;
    filter->setParam(record);
    // As the asset loader leaves them: the program under the vertex path, the atlas under its path.
    VRC::SharePtr<VRC::Program> program =
        m_engine->getProgramManager()->createProgram("uv.vs", kUvVertex, kUvFragment);
    ASSERT_TRUE(program && program->prepare());
    filter->getResourceManager().addResource(program.get());
    VRC::SharePtr<VRC::Texture> atlas = upload(solid({255, 255, 255, 255}), 4, 4, "atlas.png");
    filter->getResourceManager().addResource(atlas.get());

    filter->setInputTextureCount(2);
    filter->setInputTexture(input(kColours[0]), 0);
    filter->setInputTexture(input(kColours[2]), 1);
    const int expected[][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {0, 0}, {1, 0}};
    VRC::CBundle bundle;
    for (int frame = 0; frame < 6; ++frame) {
        SCOPED_TRACE(frame);
        filter->processNewFrame(bundle, 0);
        ASSERT_TRUE(filter->getOutputTexture());
        const Rgba c = at(read(filter->getOutputTexture()), 8, 8);
        EXPECT_NEAR(c.r, expected[frame][0] * 255 / 4, 2);
        EXPECT_NEAR(c.g, expected[frame][1] * 255 / 4, 2);
    }
    CALV_EXPECT_NO_GL_ERROR();
    filter->active(true);
    EXPECT_EQ(filter->getFrameCounter(), 0);
    filter->processNewFrame(bundle, 0);
    const Rgba c = at(read(filter->getOutputTexture()), 8, 8);
    EXPECT_NEAR(c.r, 0, 2);
    EXPECT_NEAR(c.b, 255, 2);  // input 1 through "source1Sampler", times the atlas
}

}  // namespace
