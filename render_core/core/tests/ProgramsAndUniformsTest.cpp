#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "render_core/core/Color.h"
#include "render_core/core/DataBuffer.h"
#include "render_core/core/Mat3.h"
#include "render_core/core/Mat4.h"
#include "render_core/core/Program.h"
#include "render_core/core/ProgramManager.h"
#include "render_core/core/Shader.h"
#include "render_core/core/ShaderUniform.h"
#include "render_core/core/Vec2.h"
#include "render_core/core/Vec3.h"
#include "render_core/core/Vec4.h"

namespace {

using namespace VRC;

std::vector<float> floatsOf(const DataBuffer& b) {
    const float* p = static_cast<const float*>(b.getData());
    return std::vector<float>(p, p + b.getDataSize() / sizeof(float));
}

TEST(DataBuffer, SettersRecordBytesElementSizeAndCount) {
    struct Case {
        const char* what;
        void (*set)(DataBuffer&);
        size_t size;
        unsigned elementSize;
        unsigned count;
    };
    static const int ints[] = {1, 2, 3};
    static const unsigned short shorts[] = {1, 2, 3, 4, 5};
    static const Vec2 vec2s[] = {Vec2(1, 2), Vec2(3, 4), Vec2(5, 6)};
    const std::vector<Case> cases = {
        {"int", [](DataBuffer& b) { b.setData(7); }, 4, 4, 1},
        {"bool", [](DataBuffer& b) { b.setData(true); }, 4, 4, 1},
        {"float", [](DataBuffer& b) { b.setData(1.5f); }, 4, 4, 1},
        {"vec3", [](DataBuffer& b) { b.setData(Vec3(1, 2, 3)); }, 12, 12, 1},
        {"colour", [](DataBuffer& b) { b.setData(Color(1.0f, 0.5f, 0.25f, 1.0f)); }, 16, 16, 1},
        {"mat3", [](DataBuffer& b) { b.setData(Mat3()); }, 36, 36, 1},
        {"mat4", [](DataBuffer& b) { b.setData(Mat4()); }, 64, 64, 1},
        {"int array", [](DataBuffer& b) { b.setData(ints, 3); }, 12, 4, 3},
        {"ushort array", [](DataBuffer& b) { b.setData(shorts, 5); }, 10, 2, 5},
        {"vec2 array", [](DataBuffer& b) { b.setData(vec2s, 3); }, 24, 8, 3},
        {"mat4 vector", [](DataBuffer& b) { b.setData(std::vector<Mat4>(2)); }, 128, 64, 2},
        {"float n", [](DataBuffer& b) {
             static float f[6] = {1, 2, 3, 4, 5, 6};
             b.setData(f, 2, 3, false);
         }, 24, 12, 2},
    };
    for (const Case& c : cases) {
        DataBuffer b("u", DT_NONE);
        c.set(b);
        EXPECT_EQ(b.getDataSize(), c.size) << c.what;
        EXPECT_EQ(b.getElementSize(), c.elementSize) << c.what;
        EXPECT_EQ(b.getArraySize(), c.count) << c.what;
        EXPECT_TRUE(b.isDataDirty()) << c.what;
        EXPECT_TRUE(b.ownsData()) << c.what;
    }
}

TEST(DataBuffer, EmptyArraysChangeNothingAndSizeChangesReallocate) {
    DataBuffer b("u", DT_FLOAT4);
    b.setData(Vec4(1, 2, 3, 4));
    b.setDataDirty(false);
    const void* block = b.getData();
    b.setData(static_cast<const float*>(nullptr), 0);
    b.setData(std::vector<Vec3>());
    EXPECT_EQ(b.getDataSize(), 16u);
    EXPECT_FALSE(b.isDataDirty());
    b.setData(Vec4(5, 6, 7, 8));  // same size: same block
    EXPECT_EQ(b.getData(), block);
    b.setData(Vec3(1, 2, 3));  // 16 -> 12 bytes
    EXPECT_EQ(b.getDataSize(), 12u);
    EXPECT_EQ(b.getElementSize(), 12u);
    EXPECT_EQ(floatsOf(b), (std::vector<float>{1, 2, 3}));
}

TEST(DataBuffer, BorrowedFloatsAreSeenLiveAndClonedAsOwnedCopy) {
    float values[4] = {1, 2, 3, 4};
    DataBuffer b("u", DT_FLOATNV);
    b.setData(Vec2(9, 9));
    b.setDataDirty(false);
    b.setData(values, 2, 2, true);
    EXPECT_FALSE(b.ownsData());
    EXPECT_FALSE(b.isDataDirty());  // borrowing leaves the flag as it was
    EXPECT_EQ(b.getData(), values);
    EXPECT_EQ(b.getElementSize(), 8u);
    EXPECT_EQ(b.getArraySize(), 2u);
    values[3] = 40;
    EXPECT_EQ(floatsOf(b)[3], 40.0f);

    SharePtr<Uniform> clone(b.clone());
    auto* copy = static_cast<DataBuffer*>(clone.get());
    EXPECT_TRUE(copy->ownsData());
    EXPECT_NE(copy->getData(), values);
    EXPECT_EQ(copy->getName(), "u");
    EXPECT_EQ(copy->getType(), DT_FLOATNV);
    EXPECT_TRUE(copy->isDataDirty());
    values[0] = 100;
    EXPECT_EQ(floatsOf(*copy), (std::vector<float>{1, 2, 3, 40}));

    // Storing a copy replaces the borrowed block without freeing it.
    b.setData(Vec4(0, 0, 0, 0));
    EXPECT_TRUE(b.ownsData());
    EXPECT_EQ(values[0], 100.0f);
}

TEST(DataBuffer, RawRefreshCopiesExactlyTheCurrentSize) {
    DataBuffer b("u", DT_FLOAT3);
    b.setData(Vec3(1, 2, 3));
    b.setDataDirty(false);
    const float fresh[3] = {4, 5, 6};
    b.setData(static_cast<const void*>(fresh));
    EXPECT_EQ(floatsOf(b), (std::vector<float>{4, 5, 6}));
    EXPECT_TRUE(b.isDataDirty());
    DataBuffer empty("e", DT_FLOAT);
    empty.setData(static_cast<const void*>(fresh));  // no size yet: nothing copied
    EXPECT_EQ(empty.getData(), nullptr);
}

TEST(ShaderUniform, CreateFixesTheTypeByValue) {
    const Vec2 three[] = {Vec2(1, 2), Vec2(3, 4), Vec2(5, 6)};
    SharePtr<ShaderUniform> v2(ShaderUniform::create("uOffsets", three, 3));
    EXPECT_EQ(v2->getType(), DT_FLOAT2V);
    EXPECT_EQ(v2->getElementSize(), 8u);
    EXPECT_EQ(v2->getArraySize(), 3u);
    EXPECT_EQ(floatsOf(*v2), (std::vector<float>{1, 2, 3, 4, 5, 6}));

    struct Case {
        ShaderUniform* u;
        DataType type;
    };
    const float fl[4] = {1, 2, 3, 4};
    const std::vector<Case> cases = {
        {ShaderUniform::create("a", true), DT_INT},
        {ShaderUniform::create("a", 3), DT_INT},
        {ShaderUniform::create("a", 0.5f), DT_FLOAT},
        {ShaderUniform::create("a", Color()), DT_FLOAT4},
        {ShaderUniform::create("a", Mat3()), DT_MAT3},
        {ShaderUniform::create("a", std::vector<int>{1, 2}), DT_INTV},
        {ShaderUniform::create("a", fl, 4), DT_FLOATV},
        {ShaderUniform::create("a", fl, 2, 2), DT_FLOATNV},
        {ShaderUniform::create("a", std::vector<Mat4>(3)), DT_MAT4V},
        {ShaderUniform::create("a", DT_MAT4), DT_MAT4},
    };
    for (const Case& c : cases) {
        SharePtr<ShaderUniform> hold(c.u);
        EXPECT_EQ(c.u->getType(), c.type);
        SharePtr<Uniform> clone(c.u->clone());
        EXPECT_NE(dynamic_cast<ShaderUniform*>(clone.get()), nullptr);
        EXPECT_EQ(static_cast<DataBuffer*>(clone.get())->getDataSize(), c.u->getDataSize());
    }
    // The DT_FLOATNV form copies: it does not borrow.
    SharePtr<ShaderUniform> nv(ShaderUniform::create("n", fl, 2, 2));
    EXPECT_TRUE(nv->ownsData());
    EXPECT_NE(nv->getData(), static_cast<const void*>(fl));
}

// A program without GL, counting what the base class asks of it.
class FakeProgram : public Program {
public:
    explicit FakeProgram(const std::string& name) : Program(name) {}
    int getAttributeId(const std::string&) override { return -1; }
    int getUniformId(const std::string&) override { return -1; }
    void doApply() override { ++applies; }
    bool relinkPending() const { return m_relink; }
    int applies = 0;
};

TEST(Program, ShaderSlotsAndRebuildOnTextChange) {
    SharePtr<FakeProgram> p(new FakeProgram("p"));
    SharePtr<Shader> vs(Shader::create("v", Shader::SHADER_VERTEX, "void main(){}"));
    SharePtr<Shader> fs(Shader::create("f", Shader::SHADER_FRAGMENT, "void main(){}"));
    EXPECT_FALSE(vs->isChanged());
    p->setShader(vs);
    p->setShader(fs);
    p->setShader(SharePtr<Shader>());  // ignored
    EXPECT_EQ(p->getShader(Shader::SHADER_VERTEX), vs);
    EXPECT_EQ(p->getShader(Shader::SHADER_FRAGMENT), fs);
    EXPECT_EQ(p->getShader(static_cast<Shader::ShaderType>(5)), nullptr);

    EXPECT_TRUE(p->apply());
    EXPECT_EQ(p->applies, 1);
    EXPECT_FALSE(p->relinkPending());
    fs->setSourceHeader("precision mediump float;\n");
    EXPECT_EQ(fs->getFullSource(), "precision mediump float;\nvoid main(){}");
    EXPECT_TRUE(p->prepare());
    EXPECT_TRUE(p->relinkPending());
    EXPECT_FALSE(fs->isChanged());

    // A shader of an unknown type is not stored but still unlinks.
    SharePtr<Shader> odd(Shader::create("x", static_cast<Shader::ShaderType>(5), ""));
    p->setShader(odd);
    EXPECT_FALSE(p->isLinked());
    EXPECT_EQ(p->getShader(Shader::SHADER_VERTEX), vs);
}

class FakeManager : public ProgramManager {
public:
    Program* generateProgram(const std::string& name, const std::string& vs,
                             const std::string&) override {
        if (vs == "fail") return nullptr;
        return new FakeProgram(name);
    }
    Program* generateProgram(const std::string& name, SharePtr<Shader> v,
                             SharePtr<Shader> f) override {
        auto* p = new FakeProgram(name);
        p->setShader(v);
        p->setShader(f);
        return p;
    }
};

TEST(ProgramManager, RegistersByNameAndKeepsTheFirst) {
    FakeManager m;
    SharePtr<Program> a = m.createProgram("blur", "vs", "fs");
    ASSERT_TRUE(a);
    EXPECT_EQ(m.getProgram("blur"), nullptr);  // created, not registered
    EXPECT_TRUE(m.addProgram(a));
    SharePtr<Program> b = m.createProgram("blur", "vs2", "fs2");
    EXPECT_FALSE(m.addProgram(b));
    EXPECT_EQ(m.getProgram("blur"), a);
    EXPECT_FALSE(m.addProgram(SharePtr<Program>()));

    EXPECT_EQ(m.getOrCreateProgram("blur", "x", "y"), a);
    SharePtr<Program> c = m.getOrCreateProgram("sharpen", "vs", "fs");
    EXPECT_EQ(m.getProgram("sharpen"), c);
    EXPECT_EQ(m.getOrCreateProgram("broken", "fail", "fs"), nullptr);
    EXPECT_EQ(m.getProgram("broken"), nullptr);
    EXPECT_EQ(m.getProgramCount(), 2u);

    SharePtr<Program> s = m.createProgram("s", Shader::create("", Shader::SHADER_VERTEX, "v"),
                                          Shader::create("", Shader::SHADER_FRAGMENT, "f"));
    EXPECT_EQ(s->getShader(Shader::SHADER_VERTEX)->getSource(), "v");

    m.removeProgram("blur");
    EXPECT_EQ(m.getProgram("blur"), nullptr);
    EXPECT_EQ(a->getRefCount(), 1);  // the manager let go of it
    m.clear();
    EXPECT_EQ(m.getProgramCount(), 0u);
}

}  // namespace
