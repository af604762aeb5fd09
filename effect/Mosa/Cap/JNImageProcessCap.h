#pragma once
// The store of the JN image-processing features ("JNImageProcessCap"): the
// latest algorithm results they work from, the textures they produce per
// index, named points and a parameter bundle.  The engine itself only makes,
// registers and deletes it; the features that fill it bring their own
// operations.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "render_core/core/CBundle.h"
#include "render_core/core/SharePtr.h"
#include "render_core/core/Vec2.h"

struct algorithm_result_face_st;

namespace VRC {
class Texture;
}

namespace VQE {

class JNImageProcessCap {
public:
    struct Cache {
        Cache();
        ~Cache();
        // Owned copy of the latest face result (null until one is kept).
        std::unique_ptr<algorithm_result_face_st> face;
        std::vector<VRC::SharePtr<VRC::Texture>> textures;
        std::map<int32_t, std::vector<VRC::SharePtr<VRC::Texture>>> texturesByIndex;
        std::map<std::string, VRC::Vec2> points;
        VRC::CBundle params;
        bool flag = true;
    };

    JNImageProcessCap();
    virtual ~JNImageProcessCap();
    JNImageProcessCap(const JNImageProcessCap&) = delete;
    JNImageProcessCap& operator=(const JNImageProcessCap&) = delete;

    Cache* getCache() const { return m_cache; }

private:
    std::unordered_map<std::string, std::string> m_names;
    Cache* m_cache;
    Cache m_ownCache;
    int32_t m_index = -1;
    float m_scale = 1.0f;
    int64_t m_first = 0;
    int64_t m_second = 0;
    std::unordered_map<std::string, std::string> m_values;
};

}  // namespace VQE
