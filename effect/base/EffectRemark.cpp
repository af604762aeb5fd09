#include "effect/base/EffectRemark.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace VQE {

namespace {

enum Src : uint8_t { kBit, kFlag };
struct RemarkEntry {
    uint8_t byte;
    Src kind;
    uint8_t index;
    // A second source OR-ed in (index 255: none).
    Src kind2;
    uint8_t index2;
};
constexpr uint8_t kNone = 255;

// Remark byte -> the requirement bit (kBit) or flag-word bit (kFlag) it copies.
constexpr RemarkEntry kRemarkTable[] = {
    {4, kBit, 0, kBit, kNone},     {5, kBit, 1, kBit, kNone},     {6, kBit, 2, kBit, kNone},
    {7, kBit, 3, kBit, kNone},     {8, kBit, 17, kBit, kNone},    {9, kBit, 4, kBit, kNone},
    {10, kBit, 11, kBit, kNone},   {11, kBit, 7, kBit, kNone},    {12, kFlag, 28, kBit, kNone},
    {13, kFlag, 60, kBit, kNone},  {15, kFlag, 63, kBit, kNone},  {16, kFlag, 61, kBit, kNone},
    {17, kFlag, 62, kBit, kNone},  {18, kFlag, 52, kBit, kNone},  {19, kFlag, 53, kBit, kNone},
    {20, kFlag, 54, kBit, kNone},  {21, kFlag, 38, kFlag, 40},    {22, kFlag, 37, kBit, kNone},
    {23, kBit, 13, kBit, kNone},   {24, kBit, 14, kBit, kNone},   {25, kBit, 55, kBit, kNone},
    {26, kBit, 15, kBit, kNone},   {27, kBit, 16, kBit, kNone},   {28, kBit, 19, kBit, kNone},
    {29, kFlag, 56, kBit, kNone},  {30, kFlag, 57, kBit, kNone},  {31, kBit, 32, kBit, kNone},
    {32, kFlag, 2, kBit, kNone},   {33, kFlag, 1, kBit, kNone},   {34, kFlag, 3, kBit, kNone},
    {35, kBit, 33, kBit, kNone},   {36, kBit, 34, kBit, kNone},   {37, kBit, 35, kBit, kNone},
    {38, kBit, 44, kBit, kNone},   {39, kBit, 45, kBit, kNone},   {41, kBit, 58, kBit, kNone},
    {42, kFlag, 41, kBit, kNone},  {43, kBit, 52, kBit, kNone},   {44, kBit, 47, kBit, kNone},
    {45, kBit, 49, kBit, kNone},   {46, kBit, 50, kBit, kNone},   {47, kBit, 53, kBit, kNone},
    {48, kBit, 42, kBit, kNone},   {49, kBit, 54, kBit, kNone},   {51, kBit, 46, kBit, kNone},
    {52, kBit, 63, kBit, kNone},   {53, kBit, 62, kBit, kNone},   {54, kBit, 20, kBit, kNone},
    {55, kBit, 22, kBit, kNone},   {57, kBit, 21, kBit, kNone},   {58, kBit, 23, kBit, kNone},
    {59, kBit, 24, kBit, kNone},   {60, kBit, 59, kBit, kNone},   {63, kBit, 28, kBit, kNone},
    {64, kBit, 31, kBit, kNone},   {65, kBit, 57, kBit, kNone},   {66, kBit, 40, kBit, kNone},
    {67, kFlag, 4, kBit, kNone},   {68, kBit, 38, kBit, kNone},   {69, kBit, 60, kBit, kNone},
    {70, kBit, 73, kBit, kNone},   {72, kBit, 65, kBit, kNone},   {73, kBit, 65, kBit, kNone},
    {74, kBit, 66, kBit, kNone},   {75, kBit, 69, kBit, kNone},   {76, kBit, 67, kBit, kNone},
    {78, kBit, 71, kBit, kNone},   {82, kBit, 76, kBit, kNone},   {85, kBit, 75, kBit, kNone},
    {86, kFlag, 4, kFlag, 22},     {87, kBit, 77, kBit, kNone},   {88, kBit, 56, kBit, kNone},
    {89, kBit, 86, kBit, kNone},   {90, kBit, 80, kBit, kNone},   {91, kBit, 79, kBit, kNone},
    {92, kBit, 83, kBit, kNone},   {93, kBit, 84, kBit, kNone},   {102, kBit, 90, kBit, kNone},
};

bool sourceSet(const VqeRequirement& r, Src kind, uint8_t index) {
    if (index == kNone) return false;
    return kind == kBit ? r.hasAlgorithm(index) : r.hasParam(index);
}

}  // namespace

vqe_effect_remark_st computeRemark(const VqeRequirement& requirement) {
    vqe_effect_remark_st remark;
    std::memset(&remark, 0, sizeof(remark));
    const uint16_t w = static_cast<uint16_t>(requirement.blitWidth & 0xffff);
    const uint16_t h = static_cast<uint16_t>(requirement.blitHeight & 0xffff);
    remark.bytes[0] = static_cast<uint8_t>(w & 0xff);
    remark.bytes[1] = static_cast<uint8_t>(w >> 8);
    remark.bytes[2] = static_cast<uint8_t>(h & 0xff);
    remark.bytes[3] = static_cast<uint8_t>(h >> 8);
    for (const RemarkEntry& e : kRemarkTable) {
        remark.bytes[e.byte] =
            (sourceSet(requirement, e.kind, e.index) || sourceSet(requirement, e.kind2, e.index2)) ? 1 : 0;
    }
    return remark;
}

namespace PreProcess {
AlgorithmPreProcessConfig make(int32_t width, int32_t height) {
    AlgorithmPreProcessConfig c;
    c.width = width;
    c.height = height;
    c.applied = true;
    return c;
}
const AlgorithmPreProcessConfig ZERO = make(0, 0), BASE = make(128, 224), FACE_240 = make(360, 640),
                                SLAM = make(480, 640), CAT_FACE = make(360, 640), HAND = make(360, 640),
                                HUMAN_3D_FACE = make(180, 320), TARSEL = make(720, 1280),
                                ZV_SKELECTON = make(128, 224), OBJECT = make(360, 640),
                                AVATAR_DRIVE = make(360, 640), CAR_SEGMENTATION = make(480, 640),
                                LICENSE_PLATE_DETECT = make(480, 640), ARSCAN = make(360, 640),
                                PRODUCT_AR = make(540, 960), HDRNET = make(128, 128),
                                SKY_SEG_NEVRA = make(240, 427), MEMOJI_MATCH = make(360, 640),
                                MUG = make(360, 640), TRACKING_AR = make(360, 640), BLING = make(360, 640),
                                GENDER_GAN = make(720, 1280), FEMALE_GAN = make(720, 1280),
                                TEETH = make(720, 1280), OLDGAN = make(720, 1280),
                                SKIN_UNIFIED = make(720, 1280), NAIL = make(360, 640), EARSEG = make(360, 640),
                                SCENE_NORMAL = make(128, 224), STRUCTXT = make(360, 640),
                                GROUND_SEG = make(128, 224), OBJECT_TRACKING = make(720, 1280),
                                LAUGH_GAN = make(720, 1280), MANGA = make(360, 640), AVATAR_3D = make(360, 720),
                                BUILDINGSEG = make(153, 268), FOOT = make(720, 1280),
                                BLOCKGAN = make(720, 1280), BEAUTYGAN = make(360, 640),
                                BLING_HIGHLIGHT = make(360, 640), SALIENCY_SEG = make(360, 360),
                                SWAPPER_ME = make(720, 1280), CLOTH_MESH = make(720, 1280),
                                INTERACTIVE_MATTING = make(720, 1280), OILPAINT = make(720, 1080);
}  // namespace PreProcess

AlgorithmPreProcessConfig chooseInputSizeByRemark(const vqe_effect_remark_st& remark, const InputSizeFacts& facts) {
    using namespace PreProcess;
    auto on = [&remark](int byte) { return remark.bytes[byte] != 0; };
    // Rule groups in priority order: the first byte that is set decides.
    if (on(64)) return GENDER_GAN;
    if (on(68)) return FEMALE_GAN;
    if (on(63)) return OLDGAN;
    if (on(88)) return OBJECT_TRACKING;
    if (on(78)) return MANGA;
    if (on(87)) return BLOCKGAN;
    if (on(92)) return SWAPPER_ME;
    if (on(65)) return make(facts.displayWidth, facts.displayHeight);
    if (on(52)) return MEMOJI_MATCH;
    if (on(39)) return FACE_240;
    if (on(53)) {
        if (facts.objectTrack.width == 0 || facts.objectTrack.height == 0) return TRACKING_AR;
        AlgorithmPreProcessConfig c = facts.objectTrack;
        c.applied = true;
        return c;
    }
    if (on(7) || on(8)) return SLAM;
    if (on(89)) return SALIENCY_SEG;
    if (on(85)) return make(540, 960);
    if (on(59)) return make(720, 1280);
    if (on(11)) return CAT_FACE;
    if (on(12)) return FACE_240;
    if (on(38)) return AVATAR_DRIVE;
    if (on(13) || on(16) || on(15) || on(17)) return HAND;
    if (on(27)) return TARSEL;
    if (on(9) || on(10) || on(58)) return ZV_SKELECTON;
    if (on(42) || on(51)) return CAR_SEGMENTATION;
    if (on(55)) return BLING;
    if (on(86)) return BLING_HIGHLIGHT;
    if (on(28)) return LICENSE_PLATE_DETECT;
    if (on(31)) return FACE_240;
    if (on(35)) return OBJECT;
    if (on(36)) return ZV_SKELECTON;
    if (on(37)) return FACE_240;
    if (on(60)) return TEETH;
    if (on(41)) return BASE;
    if (on(23)) return HUMAN_3D_FACE;
    if (on(45)) return FACE_240;
    if (on(25)) return SKY_SEG_NEVRA;
    if (on(46)) return HDRNET;
    if (on(49) || on(54)) return make(540, 960);
    if (on(57)) return MUG;
    if (on(69)) return EARSEG;
    if (on(82)) return BUILDINGSEG;
    if (on(70)) return SCENE_NORMAL;
    if (on(66)) return NAIL;
    if (on(74)) return GROUND_SEG;
    if (on(72) || on(73)) return STRUCTXT;
    if (on(75)) return make(324, 576);
    if (on(76)) return LAUGH_GAN;
    if (on(91)) return BEAUTYGAN;
    if (on(93)) return CLOTH_MESH;
    return on(102) ? INTERACTIVE_MATTING : BASE;
}

AlgorithmPreProcessConfig widenToDisplay(AlgorithmPreProcessConfig size, int32_t displayWidth,
                                         int32_t displayHeight) {
    // Nothing to widen against (or by) a zero size: keep the size as chosen.
    if (displayWidth <= 0 || displayHeight <= 0 || size.width <= 0 || size.height <= 0) return size;
    const float a = static_cast<float>(displayWidth) / static_cast<float>(displayHeight);
    const float own = static_cast<float>(size.width) / static_cast<float>(size.height);
    if (a > own) {
        size.width = static_cast<int32_t>(a * static_cast<float>(size.height));
    } else {
        size.height = static_cast<int32_t>(static_cast<float>(size.width) / a);
    }
    return size;
}

AlgorithmPreProcessConfig computeAlgorithmInputSize(const vqe_effect_remark_st& remark, const InputSizeFacts& facts) {
    AlgorithmPreProcessConfig size = chooseInputSizeByRemark(remark, facts);
    if (facts.graphWantsSlam) size = widenToDisplay(PreProcess::SLAM, facts.displayWidth, facts.displayHeight);
    const int32_t reqW = remarkRequestedWidth(remark);
    const int32_t reqH = remarkRequestedHeight(remark);
    if (facts.graphConfig.width != 0 && facts.graphConfig.height != 0) {
        size.width = facts.graphConfig.width;
        size.height = facts.graphConfig.height;
    } else if (reqW != 0 && reqH != 0) {
        size.width = reqW;
        size.height = reqH;
    }
    const int64_t extArea = int64_t{facts.external.width} * facts.external.height;
    if (extArea > int64_t{size.width} * size.height) {
        size.width = facts.external.width;
        size.height = facts.external.height;
    }
    if (facts.horizontalRefact && facts.displayWidth > facts.displayHeight && size.height > size.width) {
        std::swap(size.width, size.height);
    }
    size = widenToDisplay(size, facts.displayWidth, facts.displayHeight);
    size.applied = true;
    return size;
}

std::string getStickerMD5(const std::string& path) {
    static const char* kFake = "fake_md5";
    if (path.size() < 32) return kFake;
    std::string p = path;
    if (!p.empty() && p.back() == '/') p.pop_back();
    const size_t slash = p.find_last_of('/');
    const std::string last = slash == std::string::npos ? p : p.substr(slash + 1);
    return last.size() == 32 ? last : kFake;
}

std::string getMD5fromComposerPath(const std::string& path) {
    const size_t semi = path.find(';');
    const std::string head = semi == std::string::npos ? path : path.substr(0, semi);
    size_t slash = head.find_last_of('/');
    if (slash == std::string::npos) return path;
    if (slash + 1 == head.size()) {
        // "dir/id/;tags": the identifier is the component before the trailing "/".
        const size_t before = slash == 0 ? std::string::npos : head.find_last_of('/', slash - 1);
        return before == std::string::npos ? path : path.substr(before + 1);
    }
    return path.substr(slash + 1);
}

void checkEffectPath(std::string& path) {
    if (!path.empty() && path.back() != '/') path.push_back('/');
}

float getFaceIOU(float x1min, float x1max, float y1min, float y1max, float x2min, float x2max, float y2min,
                 float y2max) {
    const float w = std::min(x1max, x2max) - std::max(x1min, x2min);
    const float h = std::min(y1max, y2max) - std::max(y1min, y2min);
    // Two negative extents also give a positive product: no overlap either way.
    if (w <= 0.0f || h <= 0.0f) return 0.0f;
    const float inter = w * h;
    const float a1 = (x1max - x1min) * (y1max - y1min);
    const float a2 = (x2max - x2min) * (y2max - y2min);
    const float uni = a1 + a2 - inter;
    return uni > 0.0f ? inter / uni : 0.0f;
}

}  // namespace VQE
