// The inset file and the stretch file of the face inset and face stretch
// packages, read by their parsers; every inset that reads is then placed on
// a fixed face, so bad indices, mixes and padding reach the geometry.
#include <cjson/cJSON.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "effect/Features/FaceInset/FaceInsetConfig.h"
#include "effect/Features/FaceInset/parser/FaceInsetParser.h"
#include "effect/Features/FaceStretch/parser/FaceStretchParser.h"
#include "fuzz/FuzzSupport.h"

namespace {

struct JsonDeleter {
    void operator()(cJSON* json) const { cJSON_Delete(json); }
};

algorithm_result_face_st* fixedFace() {
    static algorithm_result_face_st faces = [] {
        algorithm_result_face_st f;
        f.face_info.face_count = 1;
        AIFaceInfoBase& face = f.face_info.base_infos[0];
        face.rect = AIRect{100, 100, 300, 340};
        for (int i = 0; i < 106; ++i)
            face.points_array[i] = AIPoint{150.f + float((i * 37) % 100), 150.f + float((i * 53) % 140)};
        face.roll = 12.f;
        return f;
    }();
    return &faces;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    calv_fuzz::writeInput("inset.json", data, size);
    calv_fuzz::writeInput("stretch.json", data, size);
    {
        VQE::FaceInsetParser parser;
        parser.setResourceDir(calv_fuzz::scratchFolder());
        std::unique_ptr<cJSON, JsonDeleter> content(cJSON_Parse(R"({"type": "FaceInsetCommon", "path": "inset.json"})"));
        VQE::vqe_filter_face_inset_st record;
        if (parser.parseContent(content.get(), &record)) {
            VQE::FaceInsetConfig config;
            config.setConfig(&record);
            config.setFaceResult(fixedFace(), 512, 512);
            for (int i = 0; i < config.getInsetNum(); ++i) {
                std::vector<VRC::Vec3> vertices;
                std::vector<VRC::Vec2> uvs;
                std::vector<float> alphas;
                std::vector<uint16_t> indices;
                VRC::Mat4 mvp, info;
                config.updateSingleInset(i, vertices, uvs, alphas, indices, mvp, info);
                for (uint16_t index : indices)
                    if (index >= vertices.size()) std::abort();
            }
        }
    }
    {
        VQE::FaceStretchParser parser;
        parser.setResourceDir(calv_fuzz::scratchFolder());
        std::unique_ptr<cJSON, JsonDeleter> content(
            cJSON_Parse(R"({"type": "FaceStretchCommon", "path": "stretch.json"})"));
        VQE::vqe_filter_face_stretch_st record;
        parser.parseContent(content.get(), &record);
    }
    return 0;
}
