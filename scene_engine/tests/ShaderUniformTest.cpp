// Shader stages read from package files, their stored form, and the uniform
// value family: defaults, copies, clones and the file names of their kinds.

#include <string>

#include "foundation/tests/EngineLogCapture.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/Method.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/Property.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Material/Shader.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Material/Uniform.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Texture/Texture2D.h"
#include "scene_engine/tests/FileFixture.h"

namespace calv_testing {
namespace {

class ShaderUniformTest : public FileTest {
protected:
    SharePtr<Shader> shaderAt(const std::string& path, const std::string& source) {
        SharePtr<Shader> s = make<Shader>();
        s->setAssetManager(m_assets.get());
        s->setSourcePath(path);
        s->setSource(source);
        return s;
    }
};

TEST_F(ShaderUniformTest, ReadShaderSourceCases) {
    writeText("shaders/a.vert", std::string("void main() {}\n\0tail", 20));
    writeText("shaders/empty.frag", "");
    struct Case {
        const char* path;
        const char* before;
        std::string after;
        int failures;
    } cases[] = {
        {"", "set in code", "set in code", 0},
        {"shaders/a.vert", "old", std::string("void main() {}\n\0tail", 20), 0},
        {"shaders/empty.frag", "previous", "previous", 1},
        {"shaders/missing.frag", "previous", "previous", 1},
        {"../outside.frag", "previous", "previous", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EngineLogCapture log;
        SharePtr<Shader> s = shaderAt(c.path, c.before);
        s->readShaderSource();
        EXPECT_EQ(s->getSource(), c.after) << "exactly the file's bytes, or unchanged";
        EXPECT_EQ(log.count("Read shader file:"), c.failures);
    }
    EngineLogCapture log;
    SharePtr<Shader> loose = make<Shader>();
    loose->setSourcePath("shaders/a.vert");
    loose->readShaderSource();
    EXPECT_EQ(log.count("LEAssert_Return failed:m_assetManager"), 1);
    EXPECT_TRUE(loose->getSource().empty());
    EXPECT_EQ(int(loose->getType()), 0) << "no stage until set";
}

TEST_F(ShaderUniformTest, StoredShaderKeepsItsPathAndMacrosButNotItsSource) {
    writeText("shaders/b.frag", "precision mediump float;");
    SharePtr<TestAsset> holder = make<TestAsset>();
    SharePtr<Shader> s = shaderAt("shaders/b.frag", "code set by hand");
    s->setType(LTGShaderType::FRAGMENT);
    s->setMacros(PrimitiveVector<std::string>{"USE_FOG", "LIGHTS"});
    holder->setSecond(Variant(static_cast<Object*>(s.get())));
    place(holder.get(), "m/a.scene", 1);
    persistent()->writeFile(Name("m/a.scene"), true);
    const std::string text = readText("m/a.scene");
    EXPECT_NE(text.find("sourcePath"), std::string::npos);
    EXPECT_NE(text.find("macros"), std::string::npos);
    EXPECT_EQ(text.find("code set by hand"), std::string::npos) << text;

    SharePtr<AssetManager> fresh(create<AssetManager>());
    fresh->setRootDir(m_root);
    SharePtr<Object> back(fresh->SyncLoad("m/a.scene"));
    auto* readHolder = dynamic_cast<TestAsset*>(back.get());
    ASSERT_NE(readHolder, nullptr);
    auto* read = dynamic_cast<Shader*>(readHolder->getSecond().getObject());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->getType(), LTGShaderType::FRAGMENT);
    ASSERT_EQ(read->getMacros().size(), 2);
    EXPECT_EQ(read->getMacros()[1], "LIGHTS");
    EXPECT_TRUE(read->getSource().empty());
    if (!read->getAssetManager()) read->setAssetManager(fresh.get());
    read->readShaderSource();
    EXPECT_EQ(read->getSource(), "precision mediump float;");
}

TEST_F(ShaderUniformTest, UniformDefaultsAndKinds) {
    const struct {
        const char* cls;
        int type;
    } kinds[] = {{"UniformReal", 0},      {"UniformVec2", 1},      {"UniformVec3", 2},      {"UniformVec4", 3},
                 {"UniformMat3", 4},      {"UniformMat4", 5},      {"UniformRealArray", 6}, {"UniformVec2Array", 7},
                 {"UniformVec3Array", 8}, {"UniformVec4Array", 9}, {"UniformSampler", 10},  {"UniformAutoBinding", 11}};
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.cls);
        SharePtr<Object> o(objects()->createObject(Name(k.cls), 0));
        auto* u = dynamic_cast<Uniform*>(o.get());
        ASSERT_NE(u, nullptr);
        EXPECT_EQ(int(u->getUniformType()), k.type);
        EXPECT_EQ(u->getId(), -1);
    }
    SharePtr<UniformMat3> m3 = make<UniformMat3>();
    SharePtr<UniformMat4> m4 = make<UniformMat4>();
    EXPECT_TRUE(m4->getValue().IsIdentity());
    EXPECT_EQ(m3->getValue().Get(0, 0), 1.0f);
    EXPECT_EQ(m3->getValue().Get(1, 0), 0.0f);
    EXPECT_EQ(m3->getValue().Get(2, 2), 1.0f);

    RTTI* type = RTTI::getRTTI("UniformType");
    ASSERT_NE(type, nullptr);
    bool found = false;
    EXPECT_EQ(type->getEnumValue(Name("MAt4"), found), 5);
    EXPECT_TRUE(found);
    type->getEnumValue(Name("MAT4"), found);
    EXPECT_FALSE(found) << "the upper-case form is no enumerator";
    for (const char* e : {"ShaderType", "UniformBinding"}) EXPECT_NE(RTTI::getRTTI(e), nullptr) << e;

    SharePtr<UniformVec4> v = make<UniformVec4>();
    v->setId(12);
    v->setValue(Vector4f(1, 2, 3, 4));
    EXPECT_EQ(v->getId(), 12) << "a value leaves the id alone";
    Property* value = v->getRTTI()->getProperty(Name("value"), true);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->getFlags(), 7);
}

TEST_F(ShaderUniformTest, ArraysCopyTheirElementsAndClonesFollowTheClassRules) {
    SharePtr<UniformRealArray> a = make<UniformRealArray>();
    PrimitiveVector<float> mine{1.0f, 2.0f};
    a->setValue(mine);
    mine.items().push_back(3.0f);
    EXPECT_EQ(a->getValue().size(), 2) << "the uniform owns its elements";

    a->setName("u_weights");
    Method* clone = a->getRTTI()->getMethod(Name("clone"), true);
    ASSERT_NE(clone, nullptr);
    SharePtr<Object> copy(clone->call(a.get()).getObject());
    auto* c = dynamic_cast<UniformRealArray*>(copy.get());
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->getValue().size(), 2) << "value classes copy their cloned properties";

    SharePtr<UniformSampler> sampler = make<UniformSampler>();
    EXPECT_EQ(sampler->getFilterMode(), LTGFilterMode::LINEAR);
    EXPECT_EQ(sampler->getWrapMode(), LTGWrapMode::CLAMP);
    SharePtr<Texture2D> texture = make<Texture2D>();
    sampler->setTexture(texture.get());
    sampler->setWrapMode(LTGWrapMode::REPEAT);
    SharePtr<Object> samplerCopy(sampler->clone());
    auto* sc = dynamic_cast<UniformSampler*>(samplerCopy.get());
    ASSERT_NE(sc, nullptr);
    EXPECT_EQ(sc->getTexture(), nullptr) << "a sampler's copy has no texture";
    EXPECT_EQ(sc->getWrapMode(), LTGWrapMode::CLAMP);

    SharePtr<UniformAutoBinding> binding = make<UniformAutoBinding>();
    binding->setBindingType(LTGUniformBinding::CAMERA_NEAR_FAR);
    SharePtr<Object> bindingCopy(binding->clone());
    auto* bc = dynamic_cast<UniformAutoBinding*>(bindingCopy.get());
    ASSERT_NE(bc, nullptr);
    EXPECT_EQ(bc->getBindingType(), LTGUniformBinding::NONE);
}

}  // namespace
}  // namespace calv_testing
