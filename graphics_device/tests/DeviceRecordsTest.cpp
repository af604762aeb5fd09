#include <gtest/gtest.h>

#include "graphics_device/RenderLib/GraphicDevice/DeviceRecords.h"
#include "graphics_device/RenderLib/GraphicDevice/HALColorSpace.h"
#include "graphics_device/tests/RecordingDevice.h"

namespace {

using namespace LustrinEngine;
using gd_testing::FakeTexture;

tex_create_info textureInfo(ImageType type) {
    tex_create_info info;
    info.type = type;
    return info;
}

TEST(DeviceTextureValue, IdentityIsPointerAndTag) {
    FakeTexture a(5, textureInfo(ImageType::Texture2D));
    FakeTexture b(5, textureInfo(ImageType::TextureCube));
    const DeviceTexture null;
    const DeviceTexture fromNull(static_cast<TextureBase*>(nullptr));
    DeviceTexture staleA(&a);
    staleA.tag = 0x99;  // a value that outlived an earlier texture at the same address

    struct Case {
        const char* what;
        DeviceTexture x, y;
        bool equal;
    } cases[] = {
        {"null equals null", null, fromNull, true},
        {"same texture", DeviceTexture(&a), DeviceTexture(&a), true},
        {"same pointer, different tag", DeviceTexture(&a), staleA, false},
        {"different textures", DeviceTexture(&a), DeviceTexture(&b), false},
        {"texture and null", DeviceTexture(&a), null, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.x == c.y, c.equal) << c.what;
        EXPECT_EQ(c.x != c.y, !c.equal) << c.what;
    }
    EXPECT_EQ(fromNull.tag, 0u);
    EXPECT_EQ(null.tag, 0u);
}

TEST(DeviceTextureValue, TagIsIdShiftedWithLowBitsOfImageType) {
    struct Case {
        uint64_t id;
        ImageType type;
        uint64_t tag;
    } cases[] = {
        {0, ImageType::None, 15},
        {1, ImageType::Texture2D, (1u << 16) | 3},
        {0xABCD, ImageType::External, (0xABCDull << 16) | 12},
        {0x123456789ull, ImageType::RenderBuffer, 0x123456789ull << 16},
    };
    for (const Case& c : cases) {
        FakeTexture t(c.id, textureInfo(c.type));
        DeviceTexture value;
        value = &t;  // assignment computes the tag too
        EXPECT_EQ(DeviceTexture(&t).tag, c.tag);
        EXPECT_EQ(value.tag, c.tag);
        EXPECT_EQ(value.texture, &t);
    }
}

TEST(DeviceTextureValue, WrapperForwardsToTheTexture) {
    tex_create_info info = textureInfo(ImageType::Texture2D);
    info.width = 7;
    info.height = 3;
    info.format = LTGPixelFormat::RGBA8Unorm;
    FakeTexture t(9, info);
    DeviceWrapper<TextureBase>* w = DeviceTexture(&t).wrapper();
    EXPECT_EQ(w->getId(), 9u);
    EXPECT_EQ(w->getWidth(), 7);
    EXPECT_EQ(w->getHeight(), 3);
    EXPECT_EQ(w->getPixelFormat(), LTGPixelFormat::RGBA8Unorm);
}

// The byte sizes by range, written independently of the implementation's table.
int expectedPixelSize(int v) {
    struct Range {
        int first, last, bytes;
    } ranges[] = {{1, 2, 1},     {3, 3, 2},     {4, 4, 1},     {5, 14, 2},    {15, 21, 1},   {22, 28, 2},
                  {29, 42, 3},   {43, 75, 4},   {76, 82, 2},   {83, 89, 4},   {90, 96, 6},   {97, 103, 8},
                  {104, 106, 4}, {107, 109, 8}, {110, 112, 12}, {113, 115, 16}, {116, 118, 8}, {119, 121, 16},
                  {122, 124, 24}, {125, 127, 32}, {128, 129, 4}, {130, 130, 2}, {131, 132, 4}, {133, 133, 1},
                  {134, 135, 4}, {136, 136, 8}};
    for (const Range& r : ranges)
        if (v >= r.first && v <= r.last) return r.bytes;
    return 0;
}

TEST(PixelFormatSize, MatchesTheRangesFrom0To210) {
    for (int v = 0; v <= 210; ++v)
        EXPECT_EQ(getPixelFormatSize(static_cast<LTGPixelFormat>(v)), expectedPixelSize(v)) << v;
    EXPECT_EQ(getPixelFormatSize(static_cast<LTGPixelFormat>(29)), 3);
    EXPECT_EQ(getPixelFormatSize(LTGPixelFormat::RGBA8Unorm), 4);
    EXPECT_EQ(getPixelFormatSize(LTGPixelFormat::D32SfloatS8Uint), 8);
    EXPECT_EQ(getPixelFormatSize(LTGPixelFormat::BC1_RGBUnorm), 0);
    EXPECT_EQ(getPixelFormatSize(LTGPixelFormat::YUV420BiPlanar), 0);
    EXPECT_EQ(getPixelFormatSize(static_cast<LTGPixelFormat>(-1)), 0);
}

TEST(DeviceRecords, OldTextureRecordConvertsWithFixedSamplerRange) {
    texture_create_info old;
    old.type = ImageType::Texture3D;
    old.format = LTGPixelFormat::RG8Unorm;
    old.mipLevels = 3;
    old.width = 4;
    old.height = 5;
    old.depth = 6;
    old.samples = 2;
    old.flag = true;
    old.autoGenMipmap = true;
    old.wrapS = LTGWrapMode::Mirror;
    old.wrapT = LTGWrapMode::CLAMP;
    old.wrapR = LTGWrapMode::CLAMP_TO_ZERO;
    old.magFilter = LTGFilterMode::LINEAR;
    old.mipFilter = LTGFilterMipmapMode::LINEAR;
    old.compareEnable = true;
    old.compareFunc = 3;
    old.rtYFlip = true;
    old.name = "n";
    const tex_create_info info = toTexCreateInfo(old);
    EXPECT_EQ(info.type, ImageType::Texture3D);
    EXPECT_EQ(info.format, LTGPixelFormat::RG8Unorm);
    EXPECT_EQ(info.mipLevels, 3);
    EXPECT_EQ(info.width, 4);
    EXPECT_EQ(info.height, 5);
    EXPECT_EQ(info.depth, 6);
    EXPECT_EQ(info.samples, 2);
    EXPECT_TRUE(info.flag);
    EXPECT_TRUE(info.autoGenMipmap);
    EXPECT_EQ(info.wrapS, LTGWrapMode::Mirror);
    EXPECT_EQ(info.wrapR, LTGWrapMode::CLAMP_TO_ZERO);
    EXPECT_EQ(info.mipFilter, LTGFilterMipmapMode::LINEAR);
    EXPECT_TRUE(info.compareEnable);
    EXPECT_EQ(info.compareFunc, 3);
    EXPECT_TRUE(info.rtYFlip);
    EXPECT_EQ(info.name, "n");
    EXPECT_EQ(info.pitch, 0);
    EXPECT_EQ(info.reserved, 0);
    EXPECT_EQ(info.minLod, -1000.0f);
    EXPECT_EQ(info.maxLod, 1000.0f);
    EXPECT_EQ(info.maxAnisotropy, 1);
}

TEST(DeviceRecords, ComponentCountsPerSemantic) {
    const int* counts = VertexAttrib::ComponentCountMap();
    const int expected[32] = {3, 3, 4, 4, 4, 4, 2, 2, 2, 2, 2, 2, 2, 2, 3, 3,
                              3, 3, 3, 4, 4, 4, 3, 3, 4, 3, 0, 0, 0, 0, 0, 0};
    for (int i = 0; i < 32; ++i) EXPECT_EQ(counts[i], expected[i]) << i;
}

TEST(DeviceRecords, VertexAttribNamesWithoutSemanticAreUnknown) {
    VertexAttribMapWrap map;
    map.setAttribType("a_position", LTGVertexAttribType::POSITION);
    map.setAttribType("a_uv", LTGVertexAttribType::TEXCOORD0);
    EXPECT_EQ(map.getVertexAttribType("a_position"), LTGVertexAttribType::POSITION);
    EXPECT_EQ(map.getVertexAttribType("a_uv"), LTGVertexAttribType::TEXCOORD0);
    EXPECT_EQ(map.getVertexAttribType("a_other"), LTGVertexAttribType::UNKOWN);
    EXPECT_EQ(map.getVertexAttribType(nullptr), LTGVertexAttribType::UNKOWN);
    EXPECT_EQ(static_cast<int>(LTGVertexAttribType::UNKOWN), 104);
}

TEST(DeviceRecords, ColourSpaceTableKeepsItsDigits) {
    EXPECT_EQ(getHALColorSpaceCoefficients(HALColorSpace::HALCOLORSPACE_UNKNOWN), nullptr);
    EXPECT_EQ(getHALColorSpaceCoefficients(static_cast<HALColorSpace>(7)), nullptr);
    const auto* bt601 = getHALColorSpaceCoefficients(HALColorSpace::HALCOLORSPACE_BT601_VIDEO);
    ASSERT_NE(bt601, nullptr);
    EXPECT_EQ(bt601->a, 1.164f);
    EXPECT_EQ(bt601->e, 2.017f);
    EXPECT_FLOAT_EQ(bt601->yOffset, 16.0f / 255.0f);
    const auto* bt2020v = getHALColorSpaceCoefficients(HALColorSpace::HALCOLORSPACE_BT2020_VIDEO);
    EXPECT_EQ(bt2020v->b, 1.678674f);
    const auto* bt2020f = getHALColorSpaceCoefficients(HALColorSpace::HALCOLORSPACE_BT2020_FULL);
    EXPECT_EQ(bt2020f->d, -0.5691175f);
    EXPECT_EQ(bt2020f->yOffset, 0.0f);
}

TEST(DeviceRecords, RenderStateDefaults) {
    PipelineRasterization raster;
    EXPECT_EQ(raster.depthBiasClamp, 1.0f);
    EXPECT_EQ(raster.frontFace, LTGFrontFace::COUNTER_CLOCKWISE);
    PipelineStencilOp stencil;
    EXPECT_EQ(stencil.compareOp, LTGCompareOp::ALWAYS);
    EXPECT_EQ(stencil.compareMask, 0xFFFFFFFFu);
    PipelineColorBlendAttachment blend;
    EXPECT_EQ(blend.srcColorBlendFactor, LTGBlendFactor::ONE);
    EXPECT_EQ(blend.colorWriteMask, 15);
    PipelineScissor scissor;
    EXPECT_EQ(scissor.width, 1.0f);
    nativeBuffer_convert_info convert;
    EXPECT_EQ(convert.name, "lgfx: texture(native buffer)");
    EXPECT_EQ(convert.wrapS, LTGWrapMode::CLAMP);
}

}  // namespace
