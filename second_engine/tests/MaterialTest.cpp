// Passes, automatic bindings and the material system's shared uniforms.
#include <gtest/gtest.h>

#include <cmath>

#include "render_core/core/Material.h"
#include "render_core/core/MatrixPtr.h"
#include "render_core/core/Program.h"
#include "render_core/core/RenderPipeline.h"
#include "render_core/core/Shader.h"
#include "render_core/core/ShaderUniform.h"
#include "second_engine/Camera.h"
#include "second_engine/Entity.h"
#include "second_engine/MaterialComponent.h"
#include "second_engine/MaterialSystem.h"
#include "second_engine/Pass.h"
#include "second_engine/RenderContext.h"
#include "second_engine/RenderData.h"
#include "second_engine/Scene.h"
#include "second_engine/UniformAutoBinding.h"

using namespace QuorEngine;

namespace {

// A program that is never built: enough for the shader texts.
class TextProgram : public VRC::Program {
public:
    TextProgram(const std::string& vertex, const std::string& fragment) : VRC::Program("text") {
        setShader(VRC::SharePtr<VRC::Shader>(
            VRC::Shader::create("v", VRC::Shader::SHADER_VERTEX, vertex)));
        setShader(VRC::SharePtr<VRC::Shader>(
            VRC::Shader::create("f", VRC::Shader::SHADER_FRAGMENT, fragment)));
    }
    int getAttributeId(const std::string&) override { return -1; }
    int getUniformId(const std::string&) override { return -1; }
    void doApply() override {}
};

float floatOf(const VRC::Uniform* u) {
    return *static_cast<const float*>(static_cast<const VRC::DataBuffer*>(u)->getData());
}

TEST(Pass, DefaultsCloneAndUniforms) {
    VRC::SharePtr<Pass> pass(new Pass());
    EXPECT_EQ(pass->m_renderQueue, 2000u);
    EXPECT_EQ(pass->m_renderTarget, nullptr);
    EXPECT_TRUE(pass->m_renderPassEnabled);
    EXPECT_EQ(pass->getSourcePass(), pass.get());

    EXPECT_TRUE(pass->addUniform(VRC::ShaderUniform::create("uTime", 1.0f)));
    // A binding named like an existing uniform changes nothing.
    EXPECT_FALSE(pass->addUniform(UniformAutoBinding::create("uTime", BT_SIM_TIME)));
    EXPECT_TRUE(pass->getAutoBindings().empty());
    EXPECT_TRUE(pass->addUniform(UniformAutoBinding::create("uMvp", BT_MODEL_VIEW_PROJECTION_MATRIX)));
    ASSERT_EQ(pass->getAutoBindings().size(), 1u);
    pass->m_renderQueue = 3000;
    pass->m_renderPassEnabled = false;

    VRC::SharePtr<Pass> copy(pass->clone());
    VRC::SharePtr<Pass> copyOfCopy(copy->clone());
    EXPECT_EQ(copy->getSourcePass(), pass.get());
    EXPECT_EQ(copyOfCopy->getSourcePass(), pass.get());
    EXPECT_EQ(copy->m_renderQueue, 3000u);
    EXPECT_TRUE(copy->m_renderPassEnabled);
    ASSERT_EQ(copy->getAutoBindings().size(), 1u);
    EXPECT_NE(copy->getAutoBindings()[0].get(), pass->getAutoBindings()[0].get());
    EXPECT_EQ(floatOf(copy->getUniform("uTime")), 1.0f);

    pass->removeUniform("uMvp");
    EXPECT_TRUE(pass->getAutoBindings().empty());
    EXPECT_EQ(pass->getUniform("uMvp"), nullptr);
    pass->removeUniform(static_cast<VRC::Uniform*>(nullptr));
}

TEST(UniformAutoBinding, BindsFrameCameraAndObjectValues) {
    VRC::SharePtr<Scene> scene(Scene::create({}, 0));
    Entity* cameraEntity = scene->createEntity("camera");
    auto* camera = cameraEntity->addComponent<Camera>();
    cameraEntity->getTransform().setPosition(VRC::Vec3(1, 2, 3));
    VRC::SharePtr<VRC::RenderPipeline> pipeline(new VRC::RenderPipelineSingleAtt("p"));
    pipeline->m_viewport = VRC::Viewport(100, 20, 500, 300);
    RenderContext context;
    context.elapsedTime = 2.0;
    context.camera = camera;
    context.pipeline = pipeline.get();
    RenderData data;
    data.context = &context;
    data.modelMatrix = VRC::Mat4::translation(VRC::Vec3(0, 0, -5));

    VRC::SharePtr<UniformAutoBinding> width(UniformAutoBinding::create("w", BT_RENDER_WIDTH));
    VRC::SharePtr<UniformAutoBinding> height(UniformAutoBinding::create("h", BT_RENDER_HEIGHT));
    VRC::SharePtr<UniformAutoBinding> sinTime(UniformAutoBinding::create("s", BT_SIM_SIN_TIME));
    VRC::SharePtr<UniformAutoBinding> pos(UniformAutoBinding::create("c", BT_CAMERA_WORLD_POS));
    VRC::SharePtr<UniformAutoBinding> mvp(
        UniformAutoBinding::create("m", BT_MODEL_VIEW_PROJECTION_MATRIX));
    VRC::SharePtr<UniformAutoBinding> light(UniformAutoBinding::create("l", BT_POINT_LIGHT_NUM));
    for (UniformAutoBinding* b : {width.get(), height.get(), sinTime.get(), pos.get(), mvp.get(), light.get()})
        b->bind(data);
    EXPECT_EQ(floatOf(width.get()), 400.0f);
    EXPECT_EQ(floatOf(height.get()), 280.0f);
    EXPECT_FLOAT_EQ(floatOf(sinTime.get()), std::sin(2.0f));
    EXPECT_EQ(*static_cast<const VRC::Vec3*>(pos->getData()), VRC::Vec3(1, 2, 3));
    const VRC::Mat4 expected = camera->getProjectionMatrix() * camera->getViewMatrix() * data.modelMatrix;
    EXPECT_EQ(*static_cast<const VRC::Mat4*>(mvp->getData()), expected);
    EXPECT_EQ(light->getType(), VRC::DT_INT);
    EXPECT_EQ(*static_cast<const int*>(light->getData()), 0);

    // Bones: inverse(model) x joint; a draw without skin keeps the last array.
    VRC::SharePtr<UniformAutoBinding> bones(UniformAutoBinding::create("b", BT_BONE_MATRIXES));
    VRC::SharePtr<VRC::MatrixPtr> palette(new VRC::MatrixPtr(2));
    (*palette)[1] = VRC::Mat4::translation(VRC::Vec3(0, 0, -3));
    data.skinData = palette.get();
    bones->bind(data);
    ASSERT_EQ(bones->getArraySize(), 2u);
    const auto* m = static_cast<const VRC::Mat4*>(bones->getData());
    EXPECT_NEAR(m[1].m[14], 2.0f, 1e-6f);
    data.skinData = nullptr;
    bones->bind(data);
    EXPECT_EQ(bones->getArraySize(), 2u);
    EXPECT_NEAR(static_cast<const VRC::Mat4*>(bones->getData())[1].m[14], 2.0f, 1e-6f);

    EXPECT_EQ(bindingTypeFromName("BT_SIM_TIME"), BT_SIM_TIME);
    EXPECT_EQ(bindingTypeFromName("BT_DIRECTION_LIGHT_INTENSITY"), BT_DIRECTION_LIGHT_INTENSITY);
    EXPECT_EQ(bindingTypeFromName("BT_WHATEVER"), BT_NONE);
    VRC::SharePtr<UniformAutoBinding> clone(width->clone());
    EXPECT_EQ(floatOf(clone.get()), 400.0f);
    EXPECT_EQ(clone->getBindingType(), BT_RENDER_WIDTH);
}

TEST(MaterialSystem, CheckHasUniformLooksForTheNameAnywhereInTheText) {
    VRC::SharePtr<VRC::Program> program(
        new TextProgram("void main() {}", "// uses uBackgroundTex\nuniform float uTintLevel;"));
    EXPECT_TRUE(checkHasUniform(program.get(), "uBackgroundTex"));
    EXPECT_TRUE(checkHasUniform(program.get(), "uTint"));
    EXPECT_FALSE(checkHasUniform(program.get(), "uOther"));
    EXPECT_FALSE(checkHasUniform(nullptr, "uTint"));
}

class MaterialSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_scene = Scene::create({"MaterialSystem"}, 0);
        m_system = m_scene->getSystem<MaterialSystem>();
        ASSERT_NE(m_system, nullptr);
        m_scene->addLayer(3);
        m_mentions = new TextProgram("uniform float uShared;", "void main() {}");
        m_silent = new TextProgram("void main() {}", "void main() {}");
    }

    // A material component on the layer with one pass of the program.
    Pass* component(unsigned layer, VRC::Program* program) {
        Entity* e = m_scene->createEntity();
        e->m_layer = layer;
        auto* mc = e->addComponent<MaterialComponent>();
        VRC::SharePtr<VRC::Material> material(new VRC::Material());
        VRC::SharePtr<VRC::Technique> technique(new VRC::Technique());
        VRC::SharePtr<Pass> pass(new Pass());
        pass->m_program = program;
        technique->addRenderState(pass.get());
        material->addTechnique(technique.get());
        mc->setMaterial(material.get());
        return pass.get();
    }

    VRC::SharePtr<Scene> m_scene;
    MaterialSystem* m_system = nullptr;
    VRC::SharePtr<VRC::Program> m_mentions;
    VRC::SharePtr<VRC::Program> m_silent;
};

TEST_F(MaterialSystemTest, ASharedUniformAddedBetweenFramesReachesEveryLayer) {
    Pass* onZero = component(0, m_mentions.get());
    Pass* onThree = component(3, m_mentions.get());
    Pass* silent = component(0, m_silent.get());
    VRC::SharePtr<VRC::ShaderUniform> first(VRC::ShaderUniform::create("uOther", 1.0f));
    m_system->addUniform(first.get());
    m_scene->onUpdate(0.0);  // every component applied once
    m_scene->onUpdate(0.0);
    VRC::SharePtr<VRC::ShaderUniform> shared(VRC::ShaderUniform::create("uShared", 2.0f));
    m_system->addUniform(shared.get());
    m_system->addUniform(VRC::ShaderUniform::create("uShared", 9.0f));  // name taken: ignored
    m_scene->onUpdate(0.0);
    EXPECT_EQ(onZero->getUniform("uShared"), shared.get());
    EXPECT_EQ(onThree->getUniform("uShared"), shared.get());
    EXPECT_EQ(silent->getUniform("uShared"), nullptr);
    EXPECT_EQ(m_system->getUniform("uShared"), shared.get());
}

TEST_F(MaterialSystemTest, RemovingASharedUniformDetachesItButKeepsAPassesOwn) {
    Pass* holder = component(0, m_mentions.get());
    Pass* disabledHolder = component(3, m_mentions.get());
    Pass* own = component(0, m_mentions.get());
    VRC::SharePtr<VRC::ShaderUniform> mine(VRC::ShaderUniform::create("uShared", 5.0f));
    own->addUniform(mine.get());
    VRC::SharePtr<VRC::ShaderUniform> shared(VRC::ShaderUniform::create("uShared", 2.0f));
    m_system->addUniform(shared.get());
    m_scene->onUpdate(0.0);
    ASSERT_EQ(holder->getUniform("uShared"), shared.get());
    ASSERT_EQ(disabledHolder->getUniform("uShared"), shared.get());
    m_scene->getEntities()[1]->setVisible(false);
    m_system->removeUniformBy("uShared");
    m_system->removeUniformBy("uAbsent");
    m_scene->onUpdate(0.0);
    EXPECT_EQ(holder->getUniform("uShared"), nullptr);
    EXPECT_EQ(disabledHolder->getUniform("uShared"), nullptr);
    EXPECT_EQ(own->getUniform("uShared"), mine.get());
    EXPECT_EQ(m_system->getUniform("uShared"), nullptr);
}

}  // namespace
