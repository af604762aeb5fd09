#pragma once
// One AR scan per video stream: the trained targets, the grid search, the
// pose estimator for the overlay and the frame's image handler.
#include <memory>
#include <string>
#include <vector>

#include "vision/modules/ar_scan/src/core/ARScanTypes.h"
#include "vision/modules/ar_scan/src/core/GridManagement.h"
#include "vision/modules/ar_scan/src/core/ImageHandler.h"
#include "vision/modules/ar_scan/src/core/PoseEstimator.h"

namespace vorpa {
namespace grid {

class ARScanHandler {
public:
    // Throws what the model or vocabulary reader throws.
    ARScanHandler(const char* model, unsigned int model_size, const char* voc, unsigned int voc_size);

    bool IsInitSuccess() const { return grid_ != nullptr; }
    void Reset();
    ARScanResult Run(const unsigned char* data, int width, int height, int bytes_per_row,
                     ARScanPixelFormatType format, ARScanImageOrient orient, int roi_x, int roi_y, int roi_width,
                     int roi_height, bool draw);
    const char* GetName(int index);

    GridManagement* Grid() { return grid_.get(); }
    const PoseEstimator* Pose() const { return pose_.get(); }
    const ImageHandler* Images() const { return images_.get(); }

private:
    std::vector<std::string> names_;
    std::unique_ptr<GridManagement> grid_;
    std::unique_ptr<PoseEstimator> pose_;
    std::unique_ptr<ImageHandler> images_;
    std::string name_buffer_;
};

}  // namespace grid
}  // namespace vorpa
