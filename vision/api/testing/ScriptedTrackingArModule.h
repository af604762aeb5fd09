#pragma once
// Scripted double of the image-target AR tracker.

#include <string>

#include "vision/api/TrackingArApi.h"
#include "vision/api/testing/ScriptedModule.h"

namespace vision {
namespace testing {

class ScriptedTrackingArModule : public ScriptedModule {
public:
    ScriptedTrackingArModule();
    ~ScriptedTrackingArModule();

    // What Dorvo_TrackingAr_getTrackingResult writes.
    Dorvo_TrackingAr_Result result{};
    // The last parameters, camera settings (with their matrix) and frame.
    Dorvo_TrackingAr_Params lastParams{};
    Dorvo_CameraSettings lastCamera{};
    float lastCameraMatrix[9] = {};
    Dorvo_TrackingAr_InputFrame lastFrame{};
    std::string lastPath;

    static ScriptedTrackingArModule* current();

private:
    TrackingArApi m_table{};
    friend struct TrackingArCalls;
};

}  // namespace testing
}  // namespace vision
