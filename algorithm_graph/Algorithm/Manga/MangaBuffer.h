#pragma once
// The manga (comic-style) node: its configuration as the manga library takes
// it, the structured parameter that carries it to the node, and its result
// (result type 91): one output per face and one for the background.

#include <cstdint>
#include <vector>

#include "algorithm_graph/Base/ZaskBuffer.h"
#include "algorithm_graph/Base/ZaskStructParam.h"
#include "foundation/Math/Matrix4x4f.h"
#include "foundation/Thread/RefBase.h"
#include "foundation/Thread/SharePtr.h"
#include "vision/api/MangaApi.h"

namespace Zask {

constexpr AlgorithmResultType RESULT_MANGA = static_cast<AlgorithmResultType>(91);

// The library's parameter record, its configuration and its result block
// are the library's own records.
using MangaParam = vision::MangaParam;
using AlgorithmMangaConfig = vision::MangaConfig;
using MangaRet = vision::MangaRet;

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

class MangaInfo : public LustrinEngine::RefBase {
public:
    std::vector<uint8_t> image;
    int32_t width = 0;
    int32_t height = 0;
    int32_t channels = 0;
    std::vector<float> affine;  // the node delivers 6
    // The six values as the 4 x 4 that places the image in the frame.
    LustrinEngine::Matrix4x4f affineMatrix;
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
