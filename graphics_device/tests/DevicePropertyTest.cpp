#include <gtest/gtest.h>

#include <cstring>

#include "foundation/tests/EngineLogCapture.h"
#include "graphics_device/tests/RecordingDevice.h"

namespace {

using namespace LustrinEngine;
using gd_testing::RecordingDevice;

class DeviceProperties : public ::testing::Test {
protected:
    RecordingDevice* m_device = new RecordingDevice();
    RendererDevice* m_renderer = static_cast<GPDevice*>(m_device)->getRendererDevice();
    void TearDown() override { delete static_cast<GPDevice*>(m_device); }

    DeviceProperty* byId(int id) {
        auto block = m_renderer->GetPropertyBlockInt();
        auto it = block->properties().find(id);
        return it == block->properties().end() ? nullptr : it->second.get();
    }
};

TEST_F(DeviceProperties, ChangingShapeReallocatesOnTheNextValue) {
    m_renderer->SetFloat(7, 1.5f);
    DeviceProperty* p = byId(7);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->type, SymbolType::Float);
    EXPECT_EQ(p->byteSize, 4);
    EXPECT_EQ(p->id, 7);
    EXPECT_EQ(p->name, nullptr);
    EXPECT_EQ(*static_cast<float*>(p->data), 1.5f);

    const Vector4f v(1, 2, 3, 4);
    m_renderer->SetVector(7, v);
    EXPECT_EQ(byId(7), p);  // the same property, reshaped
    EXPECT_EQ(p->type, SymbolType::Float4);
    EXPECT_EQ(p->count, 1);
    EXPECT_EQ(p->byteSize, 16);
    EXPECT_FALSE(p->reallocNeeded);
    EXPECT_EQ(std::memcmp(p->data, &v.x, 16), 0);

    Matrix4x4f m;
    m.m_Data[15] = 9.0f;
    m_renderer->SetMatrix(7, m);
    EXPECT_EQ(p->type, SymbolType::Float4x4);
    EXPECT_EQ(p->byteSize, 64);
    EXPECT_EQ(static_cast<float*>(p->data)[15], 9.0f);

    const float three[3] = {1, 2, 3};
    m_renderer->SetProperty(7, three, 1, 1, 3);
    EXPECT_EQ(p->count, 3);
    EXPECT_EQ(p->byteSize, 12);
}

TEST_F(DeviceProperties, NullValuesOrZeroCountChangeNothing) {
    const float one = 1.0f;
    m_renderer->SetFloat(1, 2.0f);
    auto block = m_renderer->GetPropertyBlockInt();
    block->setSynced(true);
    m_renderer->SetProperty(1, nullptr, 1, 1, 1);
    m_renderer->SetProperty(1, &one, 1, 1, 0);
    m_renderer->SetProperty(2, nullptr, 1, 1, 1);
    m_renderer->SetProperty(3, &one, 1, 1, 0);
    EXPECT_EQ(block->properties().size(), 1u);
    EXPECT_EQ(*static_cast<float*>(byId(1)->data), 2.0f);
    EXPECT_TRUE(block->isSynced());
    m_renderer->SetProperty(1, &one, 1, 1, 1);
    EXPECT_FALSE(block->isSynced());
}

TEST_F(DeviceProperties, SetterShapesGiveTheirTypes) {
    struct Case {
        unsigned char rows, columns;
        unsigned int kind;
        SymbolType type;
    } cases[] = {
        {1, 1, 3, SymbolType::Float},   {1, 3, 0, SymbolType::Float3},       {1, 4, 1, SymbolType::Float4},
        {4, 4, 0, SymbolType::Float4x4}, {1, 2, 0, SymbolType::Float2},      {1, 2, 1, SymbolType::Texture2D},
        {1, 2, 2, SymbolType::Unknown}, {1, 2, 3, SymbolType::TextureCube}, {1, 2, 4, SymbolType::Buffer},
        {1, 2, 5, SymbolType::BufferAlt}, {2, 2, 0, SymbolType::Unknown},   {3, 3, 0, SymbolType::Unknown},
    };
    for (const Case& c : cases)
        EXPECT_EQ(calSymbolType(c.rows, c.columns, c.kind), c.type) << int(c.rows) << "x" << int(c.columns) << "/" << c.kind;

    // Through the device, rows 1 and columns 2 is a float2, never a texture.
    const float two[2] = {1, 2};
    m_renderer->SetProperty(4, two, 1, 2, 1);
    EXPECT_EQ(byId(4)->type, SymbolType::Float2);
    EXPECT_EQ(byId(4)->byteSize, 8);
}

TEST_F(DeviceProperties, TexturesStoreTheDeviceTextureValue) {
    tex_create_info info;
    DeviceTexture t = m_renderer->createTexture(&info);
    m_renderer->SetTexture2D(5, t);
    m_renderer->SetTextureCube("cube", t);
    ASSERT_NE(byId(5), nullptr);
    EXPECT_EQ(byId(5)->type, SymbolType::Texture2D);
    EXPECT_EQ(byId(5)->byteSize, 16);
    EXPECT_EQ(*static_cast<DeviceTexture*>(byId(5)->data), t);

    auto names = m_renderer->GetPropertyBlockStr();
    DeviceProperty* cube = names->properties().at("cube").get();
    EXPECT_EQ(cube->type, SymbolType::TextureCube);
    EXPECT_EQ(cube->id, -1);
    EXPECT_STREQ(cube->name, "cube");
}

TEST(DeviceProperty, UnstorableTypesGetNoBuffer) {
    const float value[16] = {1};
    for (SymbolType type : {SymbolType::Half, SymbolType::Half4x3, static_cast<SymbolType>(100),
                            static_cast<SymbolType>(150), SymbolType::Unknown}) {
        SharePtr<DeviceProperty> p(new DeviceProperty("h", type, 1, value, true));
        EXPECT_EQ(p->data, nullptr) << static_cast<int>(type);
        EXPECT_EQ(p->byteSize, 0);
        p->changed = false;
        p->setValue(value);
        EXPECT_EQ(p->data, nullptr);
        EXPECT_FALSE(p->changed);
    }
}

TEST(DeviceProperty, SizesBeyondTheByteCountAreRefused) {
    calv_testing::EngineLogCapture log;
    // 2^26 matrices of 64 bytes: 2^32 bytes, which wrapped to 0 in 32 bits.
    SharePtr<DeviceProperty> p(new DeviceProperty("big", SymbolType::Float4x4, 1 << 26, nullptr, true));
    EXPECT_EQ(p->data, nullptr);
    EXPECT_EQ(p->byteSize, 0);
    EXPECT_EQ(log.count("do not fit"), 1);
    const float value[16] = {1};
    p->setValue(value);  // nothing to copy into, nothing copied
    EXPECT_EQ(p->data, nullptr);
    // The largest size that fits is still a buffer.
    SharePtr<DeviceProperty> fits(new DeviceProperty("fits", SymbolType::Float4x4, 1 << 10, nullptr, true));
    EXPECT_NE(fits->data, nullptr);
    EXPECT_EQ(fits->byteSize, 64 << 10);
}

TEST(DeviceProperty, BytesPerElementFollowTheTypeTable) {
    struct Case {
        int type, bytes;
    } cases[] = {{10, 4},  {13, 16}, {14, 4},  {17, 16}, {21, 16}, {22, 4},  {25, 16}, {26, 16}, {27, 36},
                 {28, 64}, {29, 24}, {30, 24}, {31, 32}, {32, 32}, {33, 48}, {34, 48}, {35, 0},  {47, 0},
                 {100, 0}, {101, 16}, {108, 16}, {112, 16}, {119, 16}, {122, 0}, {123, 16}, {125, 16},
                 {126, 0}, {138, 16}, {151, 32}, {162, 32}, {172, 0}, {173, 32}, {200, 8}, {201, 0}, {202, 8}};
    for (const Case& c : cases)
        EXPECT_EQ(DeviceProperty::bytesPerElement(static_cast<SymbolType>(c.type)), c.bytes) << c.type;
}

TEST(DeviceProperty, OwnedValuesAreCopiedBorrowedOnesShared) {
    float values[2] = {1, 2};
    SharePtr<DeviceProperty> owned(new DeviceProperty("o", SymbolType::Float, 2, 3, values, true));
    SharePtr<DeviceProperty> borrowed(new DeviceProperty(SymbolType::Float, 2, values, false));
    EXPECT_NE(owned->data, values);
    EXPECT_EQ(owned->byteSize, 8);
    EXPECT_EQ(owned->id, 3);
    EXPECT_EQ(borrowed->data, values);
    EXPECT_EQ(borrowed->id, -1);

    SharePtr<DeviceProperty> ownedCopy(new DeviceProperty(*owned));
    SharePtr<DeviceProperty> borrowedCopy(new DeviceProperty(*borrowed));
    EXPECT_NE(ownedCopy->data, owned->data);
    EXPECT_EQ(static_cast<float*>(ownedCopy->data)[1], 2.0f);
    EXPECT_STREQ(ownedCopy->name, "o");
    EXPECT_NE(ownedCopy->name, owned->name);
    EXPECT_EQ(borrowedCopy->data, values);

    // A value arriving for a borrowed property makes it owned.
    const float next[2] = {5, 6};
    borrowed->changed = false;
    borrowed->setValue(next);
    EXPECT_TRUE(borrowed->ownsData);
    EXPECT_NE(borrowed->data, values);
    EXPECT_EQ(static_cast<float*>(borrowed->data)[0], 5.0f);
    EXPECT_TRUE(borrowed->changed);
    EXPECT_EQ(values[0], 1.0f);

    owned->changed = false;
    owned->setPointer(values);
    EXPECT_FALSE(owned->ownsData);
    EXPECT_EQ(owned->data, values);
    EXPECT_TRUE(owned->changed);
}

}  // namespace
