#pragma once
// The object behind an outline handle: the shared network, ten face slots
// that follow faces by id from frame to frame, and the points of the last
// call per input face.  One thread at a time.

#include <memory>
#include <vector>

#include <opencv2/core.hpp>

#include "vision/modules/FaceNewLandmark/src/AlignAlgoSingle.h"
#include "vision/modules/FaceNewLandmark/src/FaceNewLandmark.h"

namespace vorpa {
namespace package {
class ModelPackage;
}
namespace module {
namespace FaceNewLandmark {

class PartPredictor;

class ModuleHandler {
public:
    ModuleHandler();
    virtual ~ModuleHandler();

    int LoadModelFromBuff(const char* buffer, int length);
    int DoPredict(const FaceNewLandmark_Input_St& input, FaceNewLandmark_Output_St& output);
    void Release();

    void setSmoothStrength(int strength) { m_smooth_strength = strength; }
    int smoothStrength() const { return m_smooth_strength; }
    bool loaded() const;
    const std::vector<float>& rawPoints(int face) const { return m_raw_points[face]; }
    const std::vector<float>& smoothPoints(int face) const { return m_smooth_points[face]; }
    const int* currentIds() const { return m_cur_ids; }
    AlignAlgoSingle* aligner(int slot) const { return m_aligners[slot].get(); }
    PartPredictor* predictor() const { return m_predictor.get(); }

private:
    int InitFaceOutlineModel(package::ModelPackage& package);
    int Init();
    // The slot of a face, -1 when none is left; sets is_new.
    int GetFaceId(int id, const bool taken[FACE_NEW_LANDMARK_MAX_FACES]);

    std::vector<std::vector<float>> m_raw_points;
    std::vector<std::vector<float>> m_smooth_points;
    int m_cur_ids[FACE_NEW_LANDMARK_MAX_FACES];
    int m_prev_ids[FACE_NEW_LANDMARK_MAX_FACES];
    bool m_is_new = true;
    std::shared_ptr<PartPredictor> m_predictor;
    std::unique_ptr<AlignAlgoSingle> m_aligners[FACE_NEW_LANDMARK_MAX_FACES];
    cv::Mat m_frame_image;
    int m_smooth_strength = 10;
};

}  // namespace FaceNewLandmark
}  // namespace module
}  // namespace vorpa
