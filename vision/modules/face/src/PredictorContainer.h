#pragma once
// Every network of one face handle, shared by the alignment instances of its
// face slots: the base, detection and part-face landmark networks (stage 1,
// from the main package), the eye-closed and pout classifiers, and the iris
// and refinement networks (stage 2, from the extra package).  It applies the
// score thresholds and picks the refinement variant whose unneeded heads are
// skipped.  It also holds the handle's landmark tables.  One thread at a time.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "vision/modules/face/src/FaceAlignTypes.h"
#include "vision/modules/face/src/FacePredictors.h"

namespace vorpa {
namespace package {
class ModelPackage;
}
namespace face2 {

class PredictorContainer {
public:
    explicit PredictorContainer(int size = 120);
    ~PredictorContainer();
    PredictorContainer(const PredictorContainer&) = delete;
    PredictorContainer& operator=(const PredictorContainer&) = delete;

    bool InitStage1(uint64_t flags, package::ModelPackage& package);
    // Whether stage 1 holds built base and detection networks.  The
    // eye-closed and pout networks are optional: without them those actions
    // read as unavailable (never set).
    bool Stage1Usable(uint64_t flags) const;
    // Whether the eye-closed (0) or pout (1) network is built.
    bool ActionReady(int kind) const;
    bool InitStage2(uint64_t flags, const std::string& key, const char* buffer, unsigned length);
    bool InitStage2Fast(const std::string& key, const char* buffer, unsigned length);

    bool BasePredict(const cv::Mat& crop, cv::Mat& landmarks, face::ProbOutput& prob, float& pitch, float& yaw);
    bool BasePredictDet(const cv::Mat& crop, cv::Mat& landmarks, face::ProbOutput& prob, float& pitch, float& yaw);
    bool BasePredictPartface(const cv::Mat& crop, cv::Mat& landmarks, face::ProbOutput& prob, float& pitch,
                             float& yaw);
    bool EyeClosedPredict(const cv::Mat& crop);
    bool PoutPredict(const cv::Mat& crop);
    bool IrisPredict(const cv::Mat& crop, cv::Mat& points);
    bool ExtraInfoPredict(const cv::Mat& crop, cv::Mat& points, face::MatComposeMaskOutput& masks, bool fast,
                          bool mouth, bool face);
    bool ExtraInfoSelector(face::MatComposeMaskOutput& masks, bool fast, bool mouth, bool face);
    static void ReleasePartPredictor(PartPredictor*& predictor);
    void Release();

    int size() const { return m_size; }
    align::Landmark& landmarks() { return m_landmarks; }
    const align::Landmark& landmarks() const { return m_landmarks; }
    PartPredictor* current() const { return m_current; }
    BasePredictor* basePredictor() const { return m_base.get(); }
    BasePredictor* detectionPredictor() const { return m_detect.get(); }

private:
    enum Refine { kClean, kMouthFace, kMouth, kFace, kFastClean, kFastMouth, kRefineCount };
    bool BaseRun(BasePredictor* p, bool summed, float threshold, const cv::Mat& crop, cv::Mat& landmarks,
                 face::ProbOutput& prob, float& pitch, float& yaw);
    // The refinement variant, created on first use from `package` with the
    // given layers skipped; null when it cannot be built.
    PartPredictor* Refiner(Refine which, PartType kind, package::ModelPackage* package,
                           const std::vector<std::string>* skipped);

    std::unique_ptr<BasePredictor> m_base;
    std::unique_ptr<BasePredictor> m_detect;
    std::unique_ptr<BasePredictor> m_partface;
    std::unique_ptr<PartPredictor> m_parts[6];  // only the last (iris) is used
    PartPredictor* m_current = nullptr;
    std::unique_ptr<ActionPredictor> m_eye;
    std::unique_ptr<ActionPredictor> m_pout;
    int m_size;
    bool m_stage1 = false;
    bool m_stage2 = false;
    std::unique_ptr<PartPredictor> m_refine[kRefineCount];
    std::unique_ptr<package::ModelPackage> m_stage2_package;
    std::unique_ptr<package::ModelPackage> m_fast_package;
    align::Landmark m_landmarks;
    std::vector<float> m_probs;
};

}  // namespace face2
}  // namespace vorpa
