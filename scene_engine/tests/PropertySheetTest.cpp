// Property sheets and material property blocks without a device: typed
// values and their defaults, retyping, textures and buffers, the
// dictionaries, kind codes, dirty marks and copies.

#include <cstring>
#include <string>

#include "foundation/tests/EngineLogCapture.h"
#include "scene_engine/Runtime/Engine/Foundation/Image/Image.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/Method.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Buffer/Buffer.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Material/MaterialPropertyBlock.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Material/PropertySheet.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Texture/RenderTexture.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Texture/Texture2D.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Texture/TextureArrayCube.h"
#include "scene_engine/tests/EngineFixture.h"

namespace calv_testing {
namespace {

// A texture answering as a 2D array, which no engine class does on its own.
class ArrayTexture : public Texture {
public:
    LTGTextureType getType() const override { return LTGTextureType::TEXTURE2DARRAY; }
};

class PropertySheetTest : public EngineTest {
protected:
    template <class T>
    SharePtr<T> make() {
        return SharePtr<T>(create<T>());
    }
    static int typeOf(PropertySheet* s, const char* name) {
        MaterialProperty* p = s->getProperty(Name(name));
        return p ? int(p->type) : -1;
    }
};

TEST_F(PropertySheetTest, TypedValuesAndTheirDefaults) {
    SharePtr<PropertySheet> s = make<PropertySheet>();
    EXPECT_TRUE(s->getMat4(Name("missing")).IsIdentity());
    EXPECT_EQ(s->getVec3(Name("missing")), Vector3f(0, 0, 0));
    EXPECT_EQ(s->getInt(Name("missing")), 0);
    s->setVec4(Name("u_Color"), Vector4f(1, 2, 3, 4));
    EXPECT_EQ(s->getFloat(Name("u_Color")), 0.0f) << "the default, not the vector's first component";
    EXPECT_EQ(s->findFloat(Name("u_Color")), nullptr);
    EXPECT_EQ(s->getVec4(Name("u_Color")), Vector4f(1, 2, 3, 4));
    s->setVec4(Name("u_Color"), Vector4f(5, 6, 7, 8));
    EXPECT_EQ(s->getVec4(Name("u_Color")), Vector4f(5, 6, 7, 8));
    EXPECT_TRUE(s->getProperty(Name("u_Color"))->changed);
    s->setInt(Name("u_Count"), 7);
    s->setVec2(Name("u_Size"), Vector2f(3, 4));
    s->setVec3(Name("u_Dir"), Vector3f(0, 1, 0));
    Matrix4x4f m;
    m.Get(0, 3) = 2.0f;
    s->setMat4(Name("u_M"), m);
    EXPECT_EQ(s->getInt(Name("u_Count")), 7);
    EXPECT_EQ(s->getVec2(Name("u_Size")), Vector2f(3, 4));
    EXPECT_EQ(s->getMat4(Name("u_M")).Get(0, 3), 2.0f);
    EXPECT_EQ(s->getProperty(Name("u_M"))->id, -1) << "the device looks it up by name";
    EXPECT_STREQ(s->getProperty(Name("u_M"))->name, "u_M");

    Method* setFloat = s->getRTTI()->getMethod(Name("setFloat"), true);
    Method* getFloat = s->getRTTI()->getMethod(Name("getFloat"), true);
    ASSERT_TRUE(setFloat && getFloat);
    setFloat->call(s.get(), Variant(Name("u_Alpha")), Variant(0.5));
    EXPECT_EQ(float(getFloat->call(s.get(), Variant(Name("u_Alpha")))), 0.5f);
}

TEST_F(PropertySheetTest, TypedSettersRetypeAndCopyOnlyWhatTheyWereGiven) {
    SharePtr<PropertySheet> s = make<PropertySheet>();
    const float block[32] = {1, 2, 3};
    s->setMultiValue(Name("u_Block"), block, 4, 4, 2);  // two mat4
    ASSERT_EQ(s->getProperty(Name("u_Block"))->byteSize, 128);
    s->setFloat(Name("u_Block"), 9.0f);
    MaterialProperty* p = s->getProperty(Name("u_Block"));
    EXPECT_EQ(int(p->type), 22);
    EXPECT_EQ(p->count, 1);
    EXPECT_EQ(p->byteSize, 4) << "reallocated to the one float it was given";
    EXPECT_EQ(s->getFloat(Name("u_Block")), 9.0f);

    SharePtr<Texture2D> t = make<Texture2D>();
    s->setTex(Name("u_Tex"), t.get());
    s->setVec4(Name("u_Tex"), Vector4f(1, 1, 1, 1));
    EXPECT_EQ(typeOf(s.get(), "u_Tex"), 25);
    EXPECT_EQ(s->getProperty(Name("u_Tex"))->object, nullptr);
    EXPECT_FALSE(s->getTexMap().has(Variant(std::string("u_Tex")))) << "no longer bound";
}

TEST_F(PropertySheetTest, MultiValuesTakeTheirBlockShape) {
    SharePtr<PropertySheet> s = make<PropertySheet>();
    float data[20];
    for (int i = 0; i < 20; ++i) data[i] = float(i);
    s->setMultiValue(Name("u_M3"), data, 3, 3, 2);
    MaterialProperty* p = s->getProperty(Name("u_M3"));
    EXPECT_EQ(int(p->type), 27);
    EXPECT_EQ(p->count, 2);
    EXPECT_EQ(p->byteSize, 72);
    s->setMultiValue(Name("u_M3"), data, 1, 4, 5);
    EXPECT_EQ(int(p->type), 25);
    EXPECT_EQ(p->count, 5);
    EXPECT_EQ(p->byteSize, 80);
    EXPECT_EQ(static_cast<float*>(p->data)[19], 19.0f);

    s->setMultiValue(Name("u_W"), data + 1, 1, 1, 8);
    EXPECT_EQ(s->getProperty(Name("u_W"))->count, 8);
    EXPECT_EQ(s->getFloat(Name("u_W")), 1.0f);
    Map floats = s->getFloatMap();
    EXPECT_EQ(double(floats.find(Variant(std::string("u_W")))), 1.0);

    for (auto bad : {std::make_tuple(0, 1, 1), std::make_tuple(1, 0, 1), std::make_tuple(1, 1, 0)}) {
        s->setMultiValue(Name("u_None"), data, std::get<0>(bad), std::get<1>(bad), std::get<2>(bad));
        EXPECT_FALSE(s->hasProperty(Name("u_None")));
    }
    s->setMultiValue(Name("u_None"), nullptr, 1, 1, 1);
    EXPECT_FALSE(s->hasProperty(Name("u_None")));

    const struct {
        int c, r, type;
    } shapes[] = {{2, 1, 23}, {2, 2, 26}, {2, 3, 29}, {2, 4, 31}, {3, 1, 24}, {3, 2, 30}, {3, 3, 27}, {3, 4, 33},
                  {4, 1, 25}, {4, 2, 32}, {4, 3, 34}, {4, 4, 28}, {1, 1, 22}, {5, 2, 23}, {1, 4, 25}, {4, 5, 0}};
    for (const auto& sh : shapes) EXPECT_EQ(int(getFloatSymbolType(sh.c, sh.r)), sh.type) << sh.c << "x" << sh.r;
}

TEST_F(PropertySheetTest, TexturesAndBuffers) {
    EngineLogCapture log;
    SharePtr<PropertySheet> s = make<PropertySheet>();
    s->setFloat(Name("u_A"), 1.0f);
    s->setPropertiesDirty(false);
    s->setTex(Name("u_A"), nullptr);
    EXPECT_FALSE(s->hasProperty(Name("u_A"))) << "a null texture removes whatever was there";
    EXPECT_TRUE(s->getTexMap().has(Variant(std::string("u_A"))));

    SharePtr<Texture2D> flat = make<Texture2D>();
    SharePtr<TextureCube> cube = make<TextureCube>();
    SharePtr<ArrayTexture> array(new ArrayTexture());
    s->setTex(Name("u_T"), flat.get());
    EXPECT_EQ(typeOf(s.get(), "u_T"), 123);
    s->setTex(Name("u_T"), cube.get());
    EXPECT_EQ(typeOf(s.get(), "u_T"), 123) << "the kind stays, the object changes";
    EXPECT_EQ(s->getTex(Name("u_T")), cube.get());
    s->setTex(Name("u_C"), cube.get());
    EXPECT_EQ(typeOf(s.get(), "u_C"), 125);
    s->setTex(Name("u_Arr"), array.get());
    EXPECT_EQ(typeOf(s.get(), "u_Arr"), 130);

    const struct {
        LTGPixelFormat format;
        int type;
    } rts[] = {{LTGPixelFormat(102), 112}, {LTGPixelFormat(47), 101}, {LTGPixelFormat::RGBA8Unorm, 123}};
    for (const auto& c : rts) {
        SharePtr<RenderTexture> rt = make<RenderTexture>();
        rt->setColorFormat(c.format);
        s->setTex(Name("u_RT"), nullptr);
        s->setTex(Name("u_RT"), rt.get());
        EXPECT_EQ(typeOf(s.get(), "u_RT"), c.type) << int(c.format);
    }
    EXPECT_EQ(int(RTPixelFormat2SymbolType(LTGPixelFormat(102))), 112);
    EXPECT_EQ(int(RTPixelFormat2SymbolType(LTGPixelFormat(113))), 101);

    SharePtr<UniformBuffer> ubo = make<UniformBuffer>();
    SharePtr<StorageBuffer> ssbo = make<StorageBuffer>();
    SharePtr<VertexBuffer> vbo = make<VertexBuffer>();
    s->setBuffer(Name("u_U"), ubo.get());
    s->setBuffer(Name("u_S"), ssbo.get());
    s->setBuffer(Name("u_V"), vbo.get());
    EXPECT_EQ(typeOf(s.get(), "u_U"), 200);
    EXPECT_EQ(typeOf(s.get(), "u_S"), 202);
    EXPECT_FALSE(s->hasProperty(Name("u_V")));
    EXPECT_EQ(log.count("Unknown buffer type!"), 1);
    EXPECT_EQ(log.count("LEAssert_Return failed:false"), 1);
    EXPECT_EQ(s->getBuffer(Name("u_U")), ubo.get());
    EXPECT_EQ(s->getBuffer(Name("u_T")), nullptr);
    EXPECT_EQ(s->getTex(Name("u_U")), nullptr);

    const struct {
        const char* name;
        int kind;
    } kinds[] = {{"u_T", 5}, {"u_C", 5}, {"u_Arr", 5}, {"u_U", 6}, {"u_S", 6}, {"u_RT", 5}, {"missing", 9}};
    for (const auto& k : kinds) EXPECT_EQ(s->getPropertyType(Name(k.name)), k.kind) << k.name;
    s->setInt(Name("i"), 1);
    s->setVec3(Name("v3"), Vector3f());
    s->setMultiValue(Name("m3"), Matrix4x4f().m_Data, 3, 3, 1);
    EXPECT_EQ(s->getPropertyType(Name("i")), 8);
    EXPECT_EQ(s->getPropertyType(Name("v3")), 2);
    EXPECT_EQ(s->getPropertyType(Name("m3")), 9);
}

TEST_F(PropertySheetTest, TexMapKeepsIntegerSamplersAndTakenNames) {
    SharePtr<PropertySheet> s = make<PropertySheet>();
    SharePtr<RenderTexture> integer = make<RenderTexture>();
    integer->setColorFormat(LTGPixelFormat(47));
    s->setTex(Name("u_Int"), integer.get());
    SharePtr<Texture2D> flat = make<Texture2D>();
    s->setTex(Name("u_Old"), flat.get());
    SharePtr<Texture2D> other = make<Texture2D>();
    SharePtr<PropertySheet> stranger = make<PropertySheet>();
    Map given;
    given.set(Variant(std::string("u_Int")), Variant(static_cast<Object*>(other.get())));
    given.set(Variant(std::string("u_New")), Variant(static_cast<Object*>(other.get())));
    given.set(Variant(std::string("u_Odd")), Variant(static_cast<Object*>(stranger.get())));
    given.set(Variant(std::string("u_Num")), Variant(3));
    s->setTexMap(given);
    EXPECT_FALSE(s->hasProperty(Name("u_Old")));
    EXPECT_EQ(typeOf(s.get(), "u_Int"), 101);
    EXPECT_EQ(s->getTex(Name("u_Int")), integer.get()) << "the remaining property keeps its texture";
    EXPECT_EQ(s->getTex(Name("u_New")), other.get());
    EXPECT_FALSE(s->hasProperty(Name("u_Odd"))) << "not a texture: not bound";
    EXPECT_FALSE(s->hasProperty(Name("u_Num")));
    EXPECT_EQ(s->getTexMap(), given) << "the given dictionary is the sheet's";
}

TEST_F(PropertySheetTest, DictionariesShareTheGivenStorage) {
    SharePtr<PropertySheet> s = make<PropertySheet>();
    s->setVec4(Name("u_V"), Vector4f(1, 2, 3, 4));
    s->setFloat(Name("u_Old"), 2.0f);
    Map mine;
    mine.set(Variant(std::string("u_A")), Variant(0.25));
    mine.set(Variant(std::string("u_V")), Variant(7.0));
    s->setFloatMap(mine);
    EXPECT_FALSE(s->hasProperty(Name("u_Old"))) << "float properties are replaced";
    EXPECT_EQ(s->getFloat(Name("u_A")), 0.25f);
    EXPECT_EQ(typeOf(s.get(), "u_V"), 25) << "a taken name keeps its property";
    s->setFloat(Name("u_B"), 3.0f);
    s->getFloatMap();
    EXPECT_EQ(mine.size(), 2) << "refilled in place from the float properties";
    EXPECT_TRUE(mine.has(Variant(std::string("u_B"))));
    EXPECT_FALSE(mine.has(Variant(std::string("u_V"))));
    s->setFloatMap(Map());
    EXPECT_TRUE(mine.empty()) << "emptied in place by the next setter";

    Map v4;
    v4.set(Variant(std::string("u_C")), Variant(Vector4f(0, 0, 1, 1)));
    s->setVec4Map(v4);
    EXPECT_FALSE(s->hasProperty(Name("u_V")));
    EXPECT_EQ(s->getVec4(Name("u_C")), Vector4f(0, 0, 1, 1));
    Map ints;
    ints.set(Variant(std::string("u_N")), Variant(5));
    s->setIntMap(ints);
    EXPECT_EQ(s->getInt(Name("u_N")), 5);
    EXPECT_EQ((long long)(s->getIntMap().find(Variant(std::string("u_N")))), 5);
}

TEST_F(PropertySheetTest, DirtyMarksAndCopies) {
    SharePtr<PropertySheet> s = make<PropertySheet>();
    s->setFloat(Name("u_A"), 1.0f);
    s->setVec2(Name("u_B"), Vector2f(1, 2));
    s->setPropertiesDirty(false);
    EXPECT_TRUE(s->arePropertiesClean());
    EXPECT_FALSE(s->getProperty(Name("u_A"))->changed);
    s->getProperty(Name("u_A"))->changed = true;
    s->setPropertiesDirty(false);
    EXPECT_TRUE(s->getProperty(Name("u_A"))->changed) << "a second clear does nothing";
    s->setPropertiesDirty(true);
    EXPECT_FALSE(s->arePropertiesClean());
    EXPECT_TRUE(s->getProperty(Name("u_B"))->changed);
    s->setFloat(Name("u_A"), 2.0f);
    s->setPropertiesDirty(false);
    s->setFloat(Name("u_A"), 3.0f);
    EXPECT_FALSE(s->arePropertiesClean()) << "every mutation clears the clean mark";

    SharePtr<Texture2D> t = make<Texture2D>();
    s->setTex(Name("u_T"), t.get());
    s->getProperty(Name("u_T"))->deviceTextureId = 42;
    s->getFloatMap();
    s->setPropertiesDirty(false);
    SharePtr<PropertySheet> copy(new PropertySheet(*s));
    EXPECT_EQ(copy->getFloat(Name("u_A")), 3.0f);
    EXPECT_EQ(copy->getVec2(Name("u_B")), Vector2f(1, 2));
    EXPECT_EQ(copy->getTex(Name("u_T")), t.get());
    EXPECT_EQ(copy->getProperty(Name("u_T"))->deviceTextureId, 0);
    for (const char* n : {"u_A", "u_B", "u_T"}) EXPECT_TRUE(copy->getProperty(Name(n))->changed) << n;
    EXPECT_NE(copy->getProperty(Name("u_A"))->data, s->getProperty(Name("u_A"))->data);
    copy->setFloat(Name("u_A"), 9.0f);
    EXPECT_EQ(s->getFloat(Name("u_A")), 3.0f);
    EXPECT_FALSE(copy->getTexMap() == s->getTexMap()) << "independent dictionaries";
    EXPECT_TRUE(copy->getTexMap().has(Variant(std::string("u_T"))));
}

// ---- blocks ----------------------------------------------------------------

TEST_F(PropertySheetTest, BlockValuesByName) {
    EngineLogCapture log;
    SharePtr<MaterialPropertyBlock> b = make<MaterialPropertyBlock>();
    b->SetFloat(Name("u_A"), 1.0f);
    b->SetFloat(Name("u_A"), 2.0f);
    EXPECT_EQ(b->getDeviceProperties().size(), 1u);
    EXPECT_EQ(*static_cast<float*>(b->getProperty(Name("u_A"))->data), 2.0f);
    EXPECT_STREQ(b->getProperty(Name("u_A"))->name, "u_A");
    EXPECT_EQ(b->getProperty(Name("u_A"))->id, -1);
    b->SetFloatVector(Name("u_W"), PrimitiveVector<float>{1, 2, 3});
    b->SetFloatVector(Name("u_W"), PrimitiveVector<float>{1, 2, 3, 4, 5});
    EXPECT_EQ(b->getProperty(Name("u_W"))->count, 5);
    EXPECT_EQ(static_cast<float*>(b->getProperty(Name("u_W"))->data)[4], 5.0f);
    b->SetFloatVector(Name("u_E"), PrimitiveVector<float>());
    EXPECT_EQ(b->getProperty(Name("u_E")), nullptr);
    b->SetVec2Vector(Name("u_P"), PrimitiveVector<Vector2f>{Vector2f(1, 2), Vector2f(3, 4)});
    EXPECT_EQ(int(b->getProperty(Name("u_P"))->type), 23);
    EXPECT_EQ(b->getProperty(Name("u_P"))->count, 2);
    b->SetMatrix(Name("u_M"), Matrix4x4f());
    EXPECT_EQ(int(b->getProperty(Name("u_M"))->type), 28);

    SharePtr<ArrayTexture> array(new ArrayTexture());
    b->SetTexture(Name("u_T"), array.get());
    EXPECT_EQ(log.count("MaterialPropertyBlock::SetTexture failed"), 1);
    EXPECT_EQ(b->getProperty(Name("u_T")), nullptr);
    SharePtr<VertexBuffer> vbo = make<VertexBuffer>();
    b->setBuffer(Name("u_V"), vbo.get());
    EXPECT_EQ(b->getProperty(Name("u_V")), nullptr);
    b->SetTexture(Name("u_N"), nullptr);
    EXPECT_EQ(b->getProperty(Name("u_N")), nullptr);

    Method* setVec4 = b->getRTTI()->getMethod(Name("setVec4"), true);
    ASSERT_NE(setVec4, nullptr);
    setVec4->call(b.get(), Variant(Name("u_Color")), Variant(Vector4f(1, 0, 0, 1)));
    EXPECT_EQ(int(b->getProperty(Name("u_Color"))->type), 25);
}

TEST_F(PropertySheetTest, BlockTexturesWaitForTheDrawInMultiMode) {
    m_quorer->setMultiRendererDevice(true);
    SharePtr<MaterialPropertyBlock> b = make<MaterialPropertyBlock>();
    SharePtr<Texture2D> t = make<Texture2D>();
    SharePtr<UniformBuffer> ubo = make<UniformBuffer>();
    b->SetTexture(Name("u_T"), t.get());
    b->setBuffer(Name("u_U"), ubo.get());
    EXPECT_EQ(b->getProperty(Name("u_T")), nullptr);
    EXPECT_EQ(b->pendingCount(), 2u);
    const PropertyTable& table = b->getDeviceProperties();
    EXPECT_EQ(table.size(), 2u);
    EXPECT_EQ(int(b->getProperty(Name("u_T"))->type), 123);
    EXPECT_EQ(int(b->getProperty(Name("u_U"))->type), 200);
    EXPECT_EQ(b->pendingCount(), 0u);
    b->getProperty(Name("u_T"))->changed = false;
    EXPECT_EQ(&b->getDeviceProperties(), &table);
    EXPECT_FALSE(b->getProperty(Name("u_T"))->changed) << "the same handle is not copied again";
    m_quorer->setMultiRendererDevice(false);
}

}  // namespace
}  // namespace calv_testing
