// Writes the AR scan's model pair for the synthetic target "poster" into a
// model folder (ar_scan/zv_arscan_raw_v2.0.dat and zv_arscan_voc_v2.0.dat,
// where the AR-scan task looks for them) and, as a picture to feed a host,
// arscan_scene.png: the target in a textured room, 480 by 640, as a front
// camera delivers it (mirrored left to right; the task takes frames without
// the back-camera flag for front-camera frames and mirrors them back), with
// arscan_scene.json: the picture's size and the target's own corners
// (top-left, top-right, bottom-left, bottom-right of the target picture) in
// the picture's pixels, which is where a sticker on the target must land.
//
//   arscanmodel MODEL_FOLDER
#include <stb_image_write.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "vision/modules/ar_scan/testing/ArScanScenes.h"

namespace {

bool writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    return bool(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: arscanmodel MODEL_FOLDER\n");
        return 2;
    }
    namespace scenes = vorpa::arscan_testing;
    const std::string folder = argv[1];
    std::error_code ignored;
    std::filesystem::create_directories(folder + "/ar_scan", ignored);
    const cv::Mat picture = scenes::TargetPicture(7);
    if (!writeFile(folder + "/ar_scan/zv_arscan_raw_v2.0.dat", scenes::ModelBufferOf({picture}, {"poster.png"})) ||
        !writeFile(folder + "/ar_scan/zv_arscan_voc_v2.0.dat", scenes::VocabularyOf({picture}))) {
        std::fprintf(stderr, "arscanmodel: cannot write the models into %s/ar_scan\n", folder.c_str());
        return 3;
    }
    std::vector<cv::Point2f> corners;
    const cv::Mat grey =
        scenes::RenderFrame(picture, scenes::Background(11, 480, 640), scenes::PanPose(0), &corners);
    cv::Mat mirrored, rgb;
    cv::flip(grey, mirrored, 1);
    cv::cvtColor(mirrored, rgb, cv::COLOR_GRAY2RGB);
    const std::string scene = folder + "/arscan_scene.png";
    if (!stbi_write_png(scene.c_str(), rgb.cols, rgb.rows, 3, rgb.data, int(rgb.step))) {
        std::fprintf(stderr, "arscanmodel: cannot write %s\n", scene.c_str());
        return 3;
    }
    // The picture is mirrored left to right, and the corners with it.
    std::string json = "{\"width\": " + std::to_string(rgb.cols) + ", \"height\": " + std::to_string(rgb.rows) +
                       ", \"target\": \"poster\", \"corners\": [";
    char point[64];
    for (size_t i = 0; i < corners.size(); ++i) {
        std::snprintf(point, sizeof(point), "%s[%.2f, %.2f]", i ? ", " : "", rgb.cols - 1 - corners[i].x,
                      corners[i].y);
        json += point;
    }
    json += "]}\n";
    if (!writeFile(folder + "/arscan_scene.json", json)) {
        std::fprintf(stderr, "arscanmodel: cannot write %s/arscan_scene.json\n", folder.c_str());
        return 3;
    }
    std::printf("arscanmodel: wrote %s/ar_scan, %s and arscan_scene.json\n", folder.c_str(), scene.c_str());
    return 0;
}
