#include "vision/modules/facefitting/src/TrackingObject.h"

#include "vision/core/LandmarkFilters.h"

namespace vorpa {
namespace fitting {

bool isTrackingInputAvailable(const TrackingInput* input) {
    return input != nullptr && input->landmarks != nullptr && input->imageWidth >= 100 &&
           input->imageHeight >= 100 && input->id >= 0;
}

TrackingObject::TrackingObject()
    : m_mvp(cv::Mat::eye(4, 4, CV_32F)), m_model(cv::Mat::eye(4, 4, CV_32F)) {}

TrackingObject::~TrackingObject() = default;
TrackingObject::TrackingObject(TrackingObject&&) noexcept = default;
TrackingObject& TrackingObject::operator=(TrackingObject&&) noexcept = default;

}  // namespace fitting
}  // namespace vorpa
