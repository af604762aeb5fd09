#include "tools/nnconvert/testing/ModelInputs.h"

#include <cstdlib>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace nnconvert::testing {

std::string CalvCacheDir() {
    if (const char* dir = std::getenv("CALV_CACHE_DIR"); dir && *dir) return dir;
    const char* home = std::getenv("HOME");
    return std::string(home ? home : ".") + "/.cache/calvorine";
}

std::string CachedModelPath(const std::string& file) { return CalvCacheDir() + "/models/" + file; }

std::string DemoPhotoPath() { return CalvCacheDir() + "/photos/astronaut.png"; }

bool PhotoToModelInput(const std::string& path, int width, int height, float lo, float hi, std::vector<float>& out,
                       std::string* error) {
    const cv::Mat bgr = cv::imread(path, cv::IMREAD_COLOR);
    if (bgr.empty() || width < 1 || height < 1) {
        if (error) *error = "cannot read " + path;
        return false;
    }
    cv::Mat rgb, sized;
    cv::cvtColor(bgr, rgb, cv::COLOR_BGR2RGB);
    const bool shrink = width < rgb.cols || height < rgb.rows;
    cv::resize(rgb, sized, cv::Size(width, height), 0, 0, shrink ? cv::INTER_AREA : cv::INTER_LINEAR);
    out.resize(static_cast<size_t>(width) * height * 3);
    const float scale = (hi - lo) / 255.0f;
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = sized.ptr<uint8_t>(y);
        for (int k = 0; k < width * 3; ++k) out[static_cast<size_t>(y) * width * 3 + k] = lo + scale * row[k];
    }
    return true;
}

double MeanInside(const std::vector<float>& mask, int size, const PhotoRect& r) {
    double sum = 0.0;
    int n = 0;
    for (int y = static_cast<int>(r.y0 * size); y < static_cast<int>(r.y1 * size); ++y)
        for (int x = static_cast<int>(r.x0 * size); x < static_cast<int>(r.x1 * size); ++x) {
            if (static_cast<size_t>(y) * size + x >= mask.size()) continue;
            sum += mask[static_cast<size_t>(y) * size + x];
            ++n;
        }
    return n ? sum / n : 0.0;
}

bool DemoPhotoInput(const PublicModel& model, std::vector<float>& out, std::string* error) {
    return PhotoToModelInput(DemoPhotoPath(), model.size, model.size, model.lo, model.hi, out, error);
}

}  // namespace nnconvert::testing
