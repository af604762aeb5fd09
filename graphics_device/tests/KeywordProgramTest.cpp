// Keyword table, variant matching and pipeline creation of keyword programs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>

#include "graphics_device/LUSL/KeywordProgramManager.h"
#include "graphics_device/tests/RecordingDevice.h"

using namespace LustrinEngine;

namespace {

// Keeps what the pipeline creations received.
class ShaderRecordingDevice : public gd_testing::RecordingDevice {
public:
    explicit ShaderRecordingDevice(RendererType type) : RecordingDevice(0, type) {}
    handle_RenderPipeline_t* createPipeline(const std::vector<ShaderDesc>& shaders,
                                            const VertexAttribMapWrap&) override {
        renderShaders = shaders;
        ++renderCalls;
        return reinterpret_cast<handle_RenderPipeline_t*>(this);
    }
    handle_ComputePipeline_t* createPipeline(const ShaderDesc& shader) override {
        computeShaders.push_back(shader);
        return reinterpret_cast<handle_ComputePipeline_t*>(this);
    }
    std::vector<ShaderDesc> renderShaders;
    std::vector<ShaderDesc> computeShaders;
    int renderCalls = 0;
};

class KeywordProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_manager->initialize();
        m_program = m_manager->createKeywordProgram("ignored", [this](const std::string& location, int& size) {
            ++m_reads[location];
            size = 0;
            if (m_failing.count(location)) return static_cast<char*>(nullptr);
            char* buffer = static_cast<char*>(std::malloc(location.size()));
            std::memcpy(buffer, location.data(), location.size());
            size = static_cast<int>(location.size());
            return buffer;
        });
    }
    void TearDown() override {
        m_manager->destroyKeywordProgram(m_program);
        for (auto* device : {m_gles3, m_gles2}) delete static_cast<GPDevice*>(device)->getRendererDevice();
    }

    void add(LTGShaderType stage, ShaderKeywordSet set, const std::string& location,
             std::vector<std::string> languages = {"glsl30"}) {
        SubProgramDesc desc{std::move(languages), "", location};
        m_manager->addSubProgram(m_program, stage, desc, set);
    }
    // Texts of what a render pipeline on the device was given.
    std::vector<std::string> render(ShaderRecordingDevice* device) {
        RendererDevice* renderer = static_cast<GPDevice*>(device)->getRendererDevice();
        m_manager->createRenderPipeline(renderer, m_program, VertexAttribMapWrap());
        std::vector<std::string> texts;
        for (const ShaderDesc& d : device->renderShaders) {
            texts.push_back(d.data ? std::string(d.data, d.size) : "<none>");
            EXPECT_EQ(d.label, "lgfx: shader");
        }
        return texts;
    }

    SharePtr<KeywordProgramManager> m_manager = KeywordProgramManager::create();
    handle_ShaderKeywordProgram_t* m_program = nullptr;
    std::map<std::string, int> m_reads;
    std::set<std::string> m_failing;
    ShaderRecordingDevice* m_gles3 = new ShaderRecordingDevice(RendererType::GLES30);
    ShaderRecordingDevice* m_gles2 = new ShaderRecordingDevice(RendererType::GLES2);
};

TEST_F(KeywordProgramTest, KeywordTableHoldsSixtyFourNames) {
    for (int i = 0; i < 64; ++i) EXPECT_EQ(m_manager->createKeyword("K" + std::to_string(i)), i);
    EXPECT_EQ(m_manager->createKeyword("K7"), 7);
    EXPECT_EQ(m_manager->createKeyword("EXTRA"), 64);
    EXPECT_EQ(m_manager->createKeyword("EXTRA"), 64);  // not stored: asked again, refused again
    m_manager->enableKeyword("K63");
    const ShaderKeywordSet before = m_manager->getGlobalKeywordSet();
    EXPECT_EQ(before, ShaderKeywordSet(1) << 63);
    m_manager->enableKeyword("EXTRA");
    EXPECT_EQ(m_manager->getGlobalKeywordSet(), before);
    m_manager->cleanup();
    EXPECT_EQ(m_manager->createKeyword("NEW"), 0);
    EXPECT_EQ(m_manager->getGlobalKeywordSet(), before);
}

TEST_F(KeywordProgramTest, EnableAndDisableRegisterUnknownNames) {
    m_manager->enableKeyword("A");
    m_manager->disableKeyword("B");
    EXPECT_EQ(m_manager->createKeyword("B"), 1);
    EXPECT_EQ(m_manager->getGlobalKeywordSet(), 1u);
    m_manager->disableKeyword("A");
    EXPECT_EQ(m_manager->getGlobalKeywordSet(), 0u);
    m_manager->setGlobalKeywordSet(6);
    EXPECT_EQ(m_manager->getGlobalKeywordSet(), 6u);
}

TEST_F(KeywordProgramTest, ScoreChoosesTheBestFitAndTheFirstOnTies) {
    const ShaderKeywordSet A = 1u << m_manager->createKeyword("A"), B = 1u << m_manager->createKeyword("B");
    struct Case {
        ShaderKeywordSet global;
        std::vector<ShaderKeywordSet> variants;
        std::string expected;
    } cases[] = {
        {A, {0, A, A | B}, "v1"},
        {A, {A | B, 0}, "v1"},
        {A | B, {A, B}, "v0"},
        {0, {A, 0}, "v1"},
        {A | B, {A, A | B}, "v1"},
    };
    for (const Case& c : cases) {
        handle_ShaderKeywordProgram_t* program = m_program;
        m_program = m_manager->createKeywordProgram("", [](const std::string& location, int& size) {
            size = static_cast<int>(location.size());
            char* buffer = static_cast<char*>(std::malloc(location.size()));
            std::memcpy(buffer, location.data(), location.size());
            return buffer;
        });
        for (size_t k = 0; k < c.variants.size(); ++k)
            add(LTGShaderType::FRAGMENT, c.variants[k], "v" + std::to_string(k));
        m_manager->setGlobalKeywordSet(c.global);
        EXPECT_EQ(render(m_gles3), std::vector<std::string>{c.expected}) << c.global;
        m_manager->destroyKeywordProgram(m_program);
        m_program = program;
    }
}

TEST_F(KeywordProgramTest, OnlyVariantsOfTheRendererAreCandidates) {
    add(LTGShaderType::VERTEX, 0, "metal", {"metal"});
    add(LTGShaderType::VERTEX, 1, "gl", {"bogus", "glsl30"});
    add(LTGShaderType::VERTEX, 0, "all", {"glsl30", "glsl31", "glsl32", "vulkan", "metal", "hlsl50", "hlsl51"});
    EXPECT_EQ(render(m_gles3), std::vector<std::string>{"all"});
    EXPECT_TRUE(render(m_gles2).empty());  // no language maps to the ES 2 back end
    EXPECT_EQ(m_gles2->renderCalls, 1);    // the device still decides what an empty list means
}

TEST_F(KeywordProgramTest, LaterStagesReuseTheIndexChosenOnTheVertexStage) {
    const ShaderKeywordSet A = 1u << m_manager->createKeyword("A");
    m_manager->enableKeyword("A");
    add(LTGShaderType::VERTEX, 0, "vs0");
    add(LTGShaderType::FRAGMENT, A, "fs0");
    add(LTGShaderType::VERTEX, A, "vs1");
    add(LTGShaderType::FRAGMENT, 0, "fs1");
    add(LTGShaderType::COMPUTE, 0, "cs0");  // shorter than the chosen index: skipped
    EXPECT_EQ(render(m_gles3), (std::vector<std::string>{"vs1", "fs1"}));
    ASSERT_EQ(m_gles3->renderShaders.size(), 2u);
    EXPECT_EQ(m_gles3->renderShaders[0].stage, LTGShaderType::VERTEX);
    EXPECT_EQ(m_gles3->renderShaders[1].stage, LTGShaderType::FRAGMENT);
}

TEST_F(KeywordProgramTest, ReaderRunsOnceAfterSuccessAndAgainAfterFailure) {
    add(LTGShaderType::VERTEX, 0, "vs");
    add(LTGShaderType::FRAGMENT, 0, "fs");
    m_failing = {"fs"};
    EXPECT_EQ(render(m_gles3), (std::vector<std::string>{"vs", "<none>"}));
    m_failing.clear();
    EXPECT_EQ(render(m_gles3), (std::vector<std::string>{"vs", "fs"}));
    EXPECT_EQ(render(m_gles3), (std::vector<std::string>{"vs", "fs"}));
    EXPECT_EQ(m_reads["vs"], 1);
    EXPECT_EQ(m_reads["fs"], 2);
}

TEST_F(KeywordProgramTest, WithoutReaderTheDescriptionHasNoText) {
    handle_ShaderKeywordProgram_t* program = m_manager->createKeywordProgram("", SubProgramReader());
    SubProgramDesc desc{{"glsl30"}, "", "x"};
    m_manager->addSubProgram(program, LTGShaderType::VERTEX, desc, 0);
    m_manager->addSubProgram(nullptr, LTGShaderType::VERTEX, desc, 0);
    m_manager->createRenderPipeline(static_cast<GPDevice*>(m_gles3)->getRendererDevice(), program,
                                    VertexAttribMapWrap());
    ASSERT_EQ(m_gles3->renderShaders.size(), 1u);
    EXPECT_EQ(m_gles3->renderShaders[0].data, nullptr);
    EXPECT_EQ(m_gles3->renderShaders[0].size, 0);
    m_manager->destroyKeywordProgram(program);
    m_manager->destroyKeywordProgram(nullptr);
}

TEST_F(KeywordProgramTest, ComputeProgramHandsOneComputeDescription) {
    ComputerDevice* compute = static_cast<GPDevice*>(m_gles3)->getComputerDevice();
    EXPECT_EQ(m_manager->createComputePipeline(compute, m_program), nullptr);  // nothing matched: no call
    EXPECT_TRUE(m_gles3->computeShaders.empty());
    add(LTGShaderType::COMPUTE, 0, "cs");
    EXPECT_NE(m_manager->createComputePipeline(compute, m_program), nullptr);
    ASSERT_EQ(m_gles3->computeShaders.size(), 1u);
    EXPECT_EQ(m_gles3->computeShaders[0].stage, LTGShaderType::COMPUTE);
    EXPECT_EQ(std::string(m_gles3->computeShaders[0].data), "cs");
}

TEST(BitsInMask64Test, CountsSetBits) {
    EXPECT_EQ(BitsInMask64(0), 0);
    EXPECT_EQ(BitsInMask64(~0ULL), 64);
    EXPECT_EQ(BitsInMask64(0x8000000000000001ULL), 2);
    EXPECT_EQ(BitsInMask64(0xF0F0ULL), 8);
}

}  // namespace
