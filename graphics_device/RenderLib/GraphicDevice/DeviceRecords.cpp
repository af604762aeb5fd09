#include "graphics_device/RenderLib/GraphicDevice/DeviceRecords.h"
#include "graphics_device/RenderLib/GraphicDevice/HALColorSpace.h"

namespace LustrinEngine {

tex_create_info toTexCreateInfo(const texture_create_info& info) {
    tex_create_info out;
    out.type = info.type;
    out.format = info.format;
    out.mipLevels = info.mipLevels;
    out.width = info.width;
    out.height = info.height;
    out.depth = info.depth;
    out.pitch = 0;
    out.samples = info.samples;
    out.levelSizes = info.levelSizes;
    out.levels = info.levels;
    out.flag = info.flag;
    out.autoGenMipmap = info.autoGenMipmap;
    out.wrapS = info.wrapS;
    out.wrapT = info.wrapT;
    out.wrapR = info.wrapR;
    out.magFilter = info.magFilter;
    out.minFilter = info.minFilter;
    out.mipFilter = info.mipFilter;
    out.reserved = 0;
    out.minLod = -1000.0f;
    out.maxLod = 1000.0f;
    out.maxAnisotropy = 1;
    out.compareEnable = info.compareEnable;
    out.compareFunc = info.compareFunc;
    out.textureYFlip = info.textureYFlip;
    out.rtYFlip = info.rtYFlip;
    out.name = info.name;
    return out;
}

const int* VertexAttrib::ComponentCountMap() {
    static const int kCounts[32] = {
        3, 3, 4, 4, 4, 4,              // POSITION, NORMAL, TANGENT, COLOR, INDICES, WEIGHT
        2, 2, 2, 2, 2, 2, 2, 2,        // TEXCOORD0..7
        3, 3, 3, 3,                    // TEXCOORD3D0..3
        3,                             // BINORMAL
        4, 4, 4,                       // COLOR1..3
        3, 3, 4, 3,                    // POSITION_, NORMAL_, TANGENT_, BINORMAL_OFFSET
        0, 0, 0, 0, 0, 0,
    };
    return kCounts;
}

LTGVertexAttribType VertexAttribMapWrap::getVertexAttribType(const char* name) const {
    if (!name) return LTGVertexAttribType::UNKOWN;
    auto it = m_types.find(name);
    return it == m_types.end() ? LTGVertexAttribType::UNKOWN : it->second;
}

void VertexAttribMapWrap::setAttribType(const char* name, LTGVertexAttribType type) {
    if (!name) return;
    m_types[name] = type;
}

int getPixelFormatSize(LTGPixelFormat format) {
    // Upper bound (inclusive) of each run of formats with one pixel size.
    struct Run {
        int last;
        int bytes;
    };
    static const Run kRuns[] = {
        {2, 1},   {3, 2},   {4, 1},   {14, 2},  {21, 1},  {28, 2},  {42, 3},  {75, 4},
        {82, 2},  {89, 4},  {96, 6},  {103, 8}, {106, 4}, {109, 8}, {112, 12}, {115, 16},
        {118, 8}, {121, 16}, {124, 24}, {127, 32}, {129, 4}, {130, 2}, {132, 4}, {133, 1},
        {135, 4}, {136, 8},
    };
    const int value = static_cast<int>(format);
    if (value < 1 || value > 136) return 0;
    for (const Run& run : kRuns)
        if (value <= run.last) return run.bytes;
    return 0;
}

const HALColorSpaceCoefficients* getHALColorSpaceCoefficients(HALColorSpace colorSpace) {
    static const float kVideo = 16.0f / 255.0f;
    static const HALColorSpaceCoefficients kTable[6] = {
        {1.164f, 1.596f, -0.392f, -0.813f, 2.017f, kVideo},                 // BT.601 video
        {1.0f, 1.4f, -0.343f, -0.711f, 1.765f, 0.0f},                       // BT.601 full
        {1.164f, 1.793f, -0.213f, -0.533f, 2.112f, kVideo},                 // BT.709 video
        {1.0f, 1.569f, -0.186f, -0.466f, 1.848f, 0.0f},                     // BT.709 full
        {1.164f, 1.678674f, -0.18732f, -0.65042f, 2.14177f, kVideo},        // BT.2020 video
        {1.0f, 1.4688398f, -0.163905f, -0.5691175f, 1.8740487f, 0.0f},      // BT.2020 full
    };
    const int value = static_cast<int>(colorSpace);
    if (value < 1 || value > 6) return nullptr;
    return &kTable[value - 1];
}

}  // namespace LustrinEngine
