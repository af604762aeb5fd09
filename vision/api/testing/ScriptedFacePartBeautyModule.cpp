#include "vision/api/testing/ScriptedFacePartBeautyModule.h"

#include <algorithm>
#include <string>

namespace vision {
namespace testing {

namespace {
ScriptedFacePartBeautyModule* g_fpb = nullptr;
}

struct FacePartBeautyCalls {
    static int32_t create(const char* path, int32_t config, void** handle) {
        auto* self = g_fpb;
        std::string file = path ? path : "";
        file = file.substr(file.rfind('/') + 1);
        const int32_t code = self->answer("FPBS_CreateHandler");
        if (code == 0 && handle) *handle = self->newHandle();
        self->log("FPBS_CreateHandler(file=" + file + ", config=" + std::to_string(config) + ")");
        return code;
    }
    static int32_t extract(void* handle, const uint8_t* pixels, int32_t format, int32_t width, int32_t height,
                           int32_t stride, int32_t orientation, const AIFaceInfo* faces, AIFaceFeatureInfo* out) {
        auto* self = g_fpb;
        ScriptedFacePartBeautyModule::Extraction seen;
        seen.firstByte = pixels ? pixels[0] : 0;
        seen.format = format;
        seen.width = width;
        seen.height = height;
        seen.stride = stride;
        seen.orientation = orientation;
        const int32_t n = faces ? std::min(std::max(faces->face_count, 0), AI_MAX_FACE_NUM) : 0;
        for (int32_t i = 0; i < n; ++i) seen.faceIds.push_back(faces->base_infos[i].id);
        self->extractions.push_back(seen);
        self->log("FPBS_DoExtractFeature(handle=" + self->name(handle) + ", faces=" + std::to_string(n) + ")");
        const int32_t code = self->answer("FPBS_DoExtractFeature");
        if (code != 0 || !out) return code;
        out->face_count = n;
        for (int32_t i = 0; i < n; ++i) {
            out->faces[i] = faces->base_infos[i];
            std::fill(std::begin(out->features[i]), std::end(out->features[i]), 0.0f);
            const int32_t id = faces->base_infos[i].id;
            auto found = self->features.find(id);
            if (found != self->features.end()) {
                std::copy_n(found->second.begin(), std::min<size_t>(found->second.size(), kFaceFeatureLength),
                            out->features[i]);
            } else {
                out->features[i][((id % kFaceFeatureLength) + kFaceFeatureLength) % kFaceFeatureLength] = 1.0f;
            }
        }
        return 0;
    }
    // The beauty ID is the position of the largest feature value; the scores
    // are 1 to 5.
    static int32_t part(const float* feature, AIFacePartBeautyInfo* out) {
        if (!feature || !out) return -1;
        out->beauty_id = int32_t(std::max_element(feature, feature + kFaceFeatureLength) - feature);
        for (int k = 0; k < kFacePartScores; ++k) out->beauty_score[k] = k + 1;
        return 0;
    }
    static int32_t release(void* handle) { return g_fpb->releaseHandle("FPBS_ReleaseHandle", handle); }
};

ScriptedFacePartBeautyModule::ScriptedFacePartBeautyModule() {
    m_table.FPBS_CreateHandler = &FacePartBeautyCalls::create;
    m_table.FPBS_DoExtractFeature = &FacePartBeautyCalls::extract;
    m_table.FPBS_FaceBeautyPart = &FacePartBeautyCalls::part;
    m_table.FPBS_ReleaseHandle = &FacePartBeautyCalls::release;
    g_fpb = this;
    ModuleRegistry<FacePartBeautyApi>::set(&m_table);
}

ScriptedFacePartBeautyModule::~ScriptedFacePartBeautyModule() {
    ModuleRegistry<FacePartBeautyApi>::set(nullptr);
    g_fpb = nullptr;
}

ScriptedFacePartBeautyModule* ScriptedFacePartBeautyModule::current() { return g_fpb; }

}  // namespace testing
}  // namespace vision
