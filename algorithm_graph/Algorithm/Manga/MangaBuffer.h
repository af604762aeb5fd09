#pragma once
// The manga (comic-style) node: its configuration as the manga library takes
// it, the structured parameter that carries it to the node, and its result
// (result type 91): one output per face and one for the background.

#include <cstdint>
#include <vector>

#include "algorithm_graph/Base/ZaskBuffer.h"
#include "algorithm_graph/Base/ZaskStructParam.h"
#include "foundation/Thread/RefBase.h"
#include "foundation/Thread/SharePtr.h"

namespace Zask {

constexpr AlgorithmResultType RESULT_MANGA = static_cast<AlgorithmResultType>(91);

struct MangaParam {
    int modelType = 0;
    int backend_type = -1;
    int inputWidth = 320;
    int inputHeight = 320;
    int maxFces = 1;
    int petMaxFces = 0;
    int reserved = 1;
    float edgeScale = 1.0f;
    float edgeScale1 = 1.0f;
    float edgeScale2 = 1.0f;
    float edgeScale3 = 1.0f;
    float edgeScale4 = 1.0f;
    float yminScale = 0.8f;
    float yminScale1 = 0.8f;
    float yminScale2 = 0.8f;
    float yminScale3 = 0.8f;
    float yminScale4 = 0.8f;
    int paramVer = 0;
    int rtype = 5;
    float vAlpha = 2.0f / 255.0f;
    float vBeta = -1.0f;
    float boyThreshold = 0.5f;
    bool alignFace = true;
    int selType = 0;
    int numThread = 1;
    int alignType = 0;
    float chinScale = 0.85f;
    float eyeScale = 0.484f;
    float xCenterScale = 0.5f;
};

struct AlgorithmMangaConfig {
    MangaParam param;
    int maxFces = 1;
    int mixedMaxFces = 1;
    int petMaxFces = 0;
    int attrOpt = 0;
    int needBackground = 0;
    int petSupport = 0;
};

// The node keeps the first parameter it is given and copies later ones into
// it: a configuration-only parameter brings only its configuration, a
// list-only one only its list.
struct AlgorithmMangaParam : TemplatedStructParam<AlgorithmMangaParam> {
    bool configOnly = false;
    bool listOnly = false;
    AlgorithmMangaConfig config;
    std::vector<int> list;

    void copy(const BaseStructParam& other) override {
        const auto* same = dynamic_cast<const AlgorithmMangaParam*>(&other);
        if (!same || same == this) return;
        if (configOnly) {
            config = same->config;
            return;
        }
        if (!listOnly) config = same->config;
        list = same->list;
    }
};

// The manga library's result block: slots 0 to 4 for faces, 5 for the
// background.  The images point into the node's output for the frame.
struct MangaRet {
    static constexpr int kSlots = 6;
    static constexpr int kBackgroundSlot = 5;
    const uint8_t* images[kSlots] = {};
    int widths[kSlots] = {};
    int heights[kSlots] = {};
    int channels[kSlots] = {};
    float matrices[kSlots][6] = {};
    int kinds[kSlots] = {};
    int count = 0;
};

class MangaInfo : public LustrinEngine::RefBase {
public:
    std::vector<uint8_t> image;
    int32_t width = 0;
    int32_t height = 0;
    int32_t channels = 0;
    std::vector<float> affine;  // the node delivers 6
    int32_t kind = 0;
    int32_t srcWidth = 0;  // source image
    int32_t srcHeight = 0;
};

class MangaBuffer : public ZaskBuffer {
public:
    MangaBuffer() : ZaskBuffer(RESULT_MANGA) {}
    std::vector<LustrinEngine::SharePtr<MangaInfo>> faces;
    LustrinEngine::SharePtr<MangaInfo> background;

protected:
    ~MangaBuffer() override = default;
};

}  // namespace Zask
