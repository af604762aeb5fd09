#include "vision/modules/face/src/PredictorContainer.h"

#include <new>

#include "vision/core/ModelPackage.h"
#include "vision/core/VisionCommon.h"

namespace vorpa {
namespace face2 {

using align::BasicCfg;
namespace SkipLayers = align::SkipLayers;

namespace {
// The face head alone: the last 28 names of the refinement list.
const std::vector<std::string>& FaceHead() {
    static const std::vector<std::string> names(SkipLayers::extra_skip_layers.begin() + 17,
                                                SkipLayers::extra_skip_layers.end());
    return names;
}
}  // namespace

PredictorContainer::PredictorContainer(int size) : m_size(size) { m_probs.reserve(3); }

PredictorContainer::~PredictorContainer() { Release(); }

bool PredictorContainer::InitStage1(uint64_t flags, package::ModelPackage& package) {
    const bool big = m_size == 160;
    if (!m_base) m_base = std::make_unique<BasePredictor>(big, false, false, package);
    if (!m_detect) m_detect = std::make_unique<BasePredictor>(big, true, false, package);
    if ((flags & 0x2) && !m_eye) m_eye = std::make_unique<ActionPredictor>(0, package);
    if (!m_partface) m_partface = std::make_unique<BasePredictor>(big, false, true, package);
    if ((flags & 0x40) && !m_pout) m_pout = std::make_unique<ActionPredictor>(1, package);
    m_stage1 = true;
    return true;
}

bool PredictorContainer::Stage1Usable(uint64_t) const {
    return m_stage1 && m_base && m_base->ready() && m_detect && m_detect->ready();
}

bool PredictorContainer::ActionReady(int kind) const {
    const ActionPredictor* p = kind == 0 ? m_eye.get() : kind == 1 ? m_pout.get() : nullptr;
    return p != nullptr && p->ready();
}

bool PredictorContainer::InitStage2(uint64_t flags, const std::string& key, const char* buffer, unsigned length) {
    if (!m_stage1) return false;
    auto package = std::make_unique<package::ModelPackage>(key);
    if (buffer == nullptr || length > 0x7fffffffu || package->InitFromBuf(buffer, static_cast<int>(length)) != 0)
        return false;
    m_stage2_package = std::move(package);
    if ((flags & 0x800) && !m_parts[5]) m_parts[5] = std::make_unique<PartPredictor>(4, *m_stage2_package);
    if ((flags & 0x300000) != 0x300000 && (flags & 0x100) && m_current == nullptr) {
        m_current = Refiner(kClean, 6, m_stage2_package.get(), &SkipLayers::extra_skip_layers);
        if (m_current == nullptr) return false;
    }
    m_stage2 = true;
    return true;
}

bool PredictorContainer::InitStage2Fast(const std::string& key, const char* buffer, unsigned length) {
    if (!m_stage1) return false;
    auto package = std::make_unique<package::ModelPackage>(key);
    if (buffer == nullptr || length > 0x7fffffffu || package->InitFromBuf(buffer, static_cast<int>(length)) != 0)
        return false;
    m_fast_package = std::move(package);
    m_current = Refiner(kFastClean, 7, m_fast_package.get(), &SkipLayers::fastextra_skip_layers);
    if (m_current == nullptr) return false;
    m_stage2 = true;
    return true;
}

PartPredictor* PredictorContainer::Refiner(Refine which, PartType kind, package::ModelPackage* package,
                                           const std::vector<std::string>* skipped) {
    if (m_refine[which]) return m_refine[which].get();
    if (package == nullptr) return nullptr;
    auto p = std::make_unique<PartPredictor>(kind, *package);
    if (!p->ready() || (skipped != nullptr && !p->SkipLayers(*skipped))) return nullptr;
    m_refine[which] = std::move(p);
    return m_refine[which].get();
}

bool PredictorContainer::BaseRun(BasePredictor* p, bool summed, float threshold, const cv::Mat& crop,
                                 cv::Mat& landmarks, face::ProbOutput& prob, float& pitch, float& yaw) {
    if (!m_stage1 || p == nullptr) return false;
    // Without a network nothing is read: the outputs would be stale views.
    if (p->Predict(crop, false) != 0) return false;
    float score;
    float occlusion = 0.0f;
    if (summed) {
        m_probs.clear();
        p->GetMultiProbs(m_probs);
        score = m_probs[0] + m_probs[2];
        occlusion = m_probs[2];
    } else {
        score = p->GetProb();
    }
    if (!(score >= threshold)) return false;
    prob.face = score;
    prob.occlusion = occlusion;
    pitch = p->GetPitch();
    yaw = p->GetYaw();
    landmarks = p->GetLandmark();
    return true;
}

bool PredictorContainer::BasePredict(const cv::Mat& crop, cv::Mat& landmarks, face::ProbOutput& prob, float& pitch,
                                     float& yaw) {
    return BaseRun(m_base.get(), true, BasicCfg::FaceThresh, crop, landmarks, prob, pitch, yaw);
}

bool PredictorContainer::BasePredictDet(const cv::Mat& crop, cv::Mat& landmarks, face::ProbOutput& prob,
                                        float& pitch, float& yaw) {
    return BaseRun(m_detect.get(), false, BasicCfg::FaceThreshDet, crop, landmarks, prob, pitch, yaw);
}

bool PredictorContainer::BasePredictPartface(const cv::Mat& crop, cv::Mat& landmarks, face::ProbOutput& prob,
                                             float& pitch, float& yaw) {
    return BaseRun(m_partface.get(), false, BasicCfg::FaceThresh, crop, landmarks, prob, pitch, yaw);
}

bool PredictorContainer::EyeClosedPredict(const cv::Mat& crop) {
    if (!m_stage1 || !m_eye || m_eye->Predict(crop) != 0) return false;
    return m_eye->GetResult()[1] < 0.2f;
}

bool PredictorContainer::PoutPredict(const cv::Mat& crop) {
    if (!m_stage1 || !m_pout || m_pout->Predict(crop) != 0) return false;
    return m_pout->GetResult()[0] < 0.005f;
}

bool PredictorContainer::IrisPredict(const cv::Mat& crop, cv::Mat& points) {
    PartPredictor* iris = m_parts[5].get();
    if (!m_stage1 || !m_stage2 || iris == nullptr || iris->Predict(crop) != 0) return false;
    if (m_landmarks.MeanIris.size() < 40) {
        VorpaLog("IrisPredict: no iris mean face was loaded\n");
        return false;
    }
    const cv::Mat raw = iris->GetLandmark();
    points.create(2, 20, CV_32F);
    for (int i = 0; i < 20; ++i) {
        points.at<float>(0, i) = raw.at<float>(0, i) + m_landmarks.MeanIris[2 * i];
        points.at<float>(1, i) = raw.at<float>(1, i) + m_landmarks.MeanIris[2 * i + 1];
    }
    return true;
}

bool PredictorContainer::ExtraInfoSelector(face::MatComposeMaskOutput& masks, bool fast, bool mouth, bool face) {
    if (!m_stage2_package) return false;
    const int n = fast ? 224 : 256;
    if (mouth && (masks.mouth.empty() || masks.mouth.rows != n || masks.teeth.empty() || masks.teeth.rows != n))
        return false;
    if (face && (masks.face.empty() || masks.face.rows != n)) return false;
    PartPredictor* chosen;
    if (fast) {
        chosen = mouth ? Refiner(kFastMouth, 7, m_fast_package.get(), nullptr)
                       : Refiner(kFastClean, 7, m_fast_package.get(), &SkipLayers::fastextra_skip_layers);
    } else if (mouth) {
        chosen = face ? Refiner(kMouthFace, 6, m_stage2_package.get(), nullptr)
                      : Refiner(kMouth, 6, m_stage2_package.get(), &FaceHead());
    } else {
        chosen = face ? Refiner(kFace, 6, m_stage2_package.get(), &SkipLayers::fastextra_skip_layers)
                      : Refiner(kClean, 6, m_stage2_package.get(), &SkipLayers::extra_skip_layers);
    }
    m_current = chosen;
    return chosen != nullptr;
}

bool PredictorContainer::ExtraInfoPredict(const cv::Mat& crop, cv::Mat& points, face::MatComposeMaskOutput& masks,
                                          bool fast, bool mouth, bool face) {
    if (!m_stage1 || !m_stage2 || !ExtraInfoSelector(masks, fast, mouth, face)) return false;
    if (m_current->Predict(crop) != 0) return false;
    if (mouth) m_current->GetMouthMask(masks);
    if (face) m_current->GetFaceMask(masks);
    const cv::Mat l = m_current->GetLandmark();
    points.create(2, 240, CV_32F);
    l.colRange(0, 240).copyTo(points);
    return true;
}

void PredictorContainer::ReleasePartPredictor(PartPredictor*& predictor) {
    delete predictor;
    predictor = nullptr;
}

void PredictorContainer::Release() {
    m_stage1 = m_stage2 = false;
    m_current = nullptr;
    m_base.reset();
    m_detect.reset();
    m_partface.reset();
    for (auto& p : m_parts) p.reset();
    m_eye.reset();
    m_pout.reset();
    for (auto& p : m_refine) p.reset();
    m_stage2_package.reset();
    m_fast_package.reset();
}

}  // namespace face2
}  // namespace vorpa
