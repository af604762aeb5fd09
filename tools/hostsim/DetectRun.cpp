#include "tools/hostsim/DetectRun.h"

#include <cstdint>
#include <filesystem>
#include <system_error>
#include <memory>
#include <vector>

#include "tools/hostsim/EngineLibrary.h"
#include "tools/hostsim/FrameIO.h"
#include "tools/hostsim/HostRun.h"

namespace hostsim {

namespace {

// Create flags of the face package's detector and landmark networks, and
// the detection flags of a still picture (detect and landmarks).
constexpr uint64_t kCreateFlags = 0x200001;
constexpr uint64_t kDetectFlags = 0x1;
constexpr unsigned kRgba = 0;

void writeFace(std::FILE* out, const AIFaceInfoBase& face) {
    std::fprintf(out, "{\"id\": %d, \"box\": [%d, %d, %d, %d], \"score\": %.4f, \"eye_dist\": %.3f, \"points\": [",
                 face.id, face.rect.left, face.rect.top, face.rect.right, face.rect.bottom,
                 static_cast<double>(face.score), static_cast<double>(face.eye_dist));
    for (int i = 0; i < VQE_AI_FACE_POINT_NUM; ++i)
        std::fprintf(out, "%s%.2f, %.2f", i ? ", " : "", static_cast<double>(face.points_array[i].x),
                     static_cast<double>(face.points_array[i].y));
    std::fprintf(out, "]}\n");
}

}  // namespace

int runFaceDetect(const DetectOptions& options, const DetectFunctions& engine) {
    std::vector<uint8_t> rgba;
    int width = 0, height = 0;
    std::string error;
    if (!loadPicture(options.picture, rgba, width, height, error)) {
        std::fprintf(stderr, "hostsim: %s\n", error.c_str());
        return kExitIo;
    }
    int64_t handle = 0;
    int rc = engine.faceCreate(kCreateFlags, options.model.c_str(), &handle);
    if (rc != 0) {
        std::fprintf(stderr, "hostsim: vqe_effect_ai_face_detect_create(%s) answered %d\n", options.model.c_str(), rc);
        return kExitCallFailed;
    }
    auto faces = std::make_unique<vqe_ai_face_info_st>();
    for (int i = 0; i < options.frames && rc == 0; ++i)
        rc = engine.faceDetect(handle, rgba.data(), kRgba, width, height, width * 4, 0, kDetectFlags, faces.get());
    engine.faceDestroy(handle);
    if (rc != 0) {
        std::fprintf(stderr, "hostsim: vqe_effect_ai_face_detect answered %d\n", rc);
        return kExitCallFailed;
    }
    std::error_code ec;
    std::filesystem::create_directories(options.outDir, ec);
    const std::string path = options.outDir + "/faces.json";
    std::FILE* out = std::fopen(path.c_str(), "w");
    if (!out) {
        std::fprintf(stderr, "hostsim: cannot write %s\n", path.c_str());
        return kExitIo;
    }
    for (int i = 0; i < faces->face_count && i < VQE_AI_MAX_FACE_NUM; ++i) writeFace(out, faces->base_infos[i]);
    std::fclose(out);
    std::fprintf(stderr, "hostsim: %d face(s) on %s\n", faces->face_count, options.picture.c_str());
    return kExitOk;
}

}  // namespace hostsim
