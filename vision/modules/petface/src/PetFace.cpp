#include "vision/modules/petface/src/PetFace.h"

#include <algorithm>
#include <map>
#include <new>
#include <string>

#include "inference/core/Thrustor.h"
#include "vision/core/ModelPackage.h"
#include "vision/core/PackageKeys.h"
#include "vision/modules/internal/AnimalFaceUtils.h"
#include "vision/modules/petface/src/PetUtils.h"

namespace vorpa {
namespace petface {

namespace {

constexpr int kColumns = AlignmentConfig::num_landmarks;
const std::vector<std::string> kLandmarkOutputs = {"fc6_landmark_part", "prob"};

float AdjustRoll(float roll, int orientation) {
    switch (orientation) {
        case 1:
            return roll >= 90 ? roll - 270 : roll + 90;
        case 2:
            return roll >= 0 ? roll - 180 : roll + 180;
        case 3:
            return roll <= -90 ? roll + 270 : roll - 90;
        default:
            return roll;
    }
}

}  // namespace

PetFace::PetFace(int max_faces, int64_t config)
    : m_max(std::min(std::max(max_faces, 1), 10)), m_config(static_cast<uint64_t>(config)) {}

PetFace::~PetFace() { release(); }

int PetFace::init(const char* buf, unsigned int len) {
    if (!buf) return -3;
    if (len == 0 || len > 0x7fffffffu) return -5;
    package::ModelPackage pkg(package::packageKey("petface"));
    if (pkg.InitFromBuf(buf, static_cast<int>(len)) != 0) return -5;
    {
        std::map<std::string, std::string> files;
        if (pkg.Extract("detection", files) != 0) return -5;
        const auto config = files.find("config"), weight = files.find("weight");
        if (config == files.end() || weight == files.end()) return -5;
        m_detector.reset(new (std::nothrow) PetDetect());
        if (!m_detector || m_detector->initCode() != 0) return -1;
        std::vector<std::string> boxes{"bbox_head.reg_convs.0.conv", "bbox_head.reg_convs.1.conv",
                                       "bbox_head.reg_convs.2.conv"};
        std::vector<std::string> scores{"bbox_head.cls_convs.0.conv", "bbox_head.cls_convs.1.conv",
                                        "bbox_head.cls_convs.2.conv"};
        if (weight->second.size() > 0x7fffffffu ||
            m_detector->InitModel(config->second, weight->second.data(), static_cast<int>(weight->second.size()),
                                  boxes, scores) != 0)
            return -1;
        m_detector->SetMinSideLen(176);
    }
    m_tracked.assign(static_cast<size_t>(m_max), false);
    if (const int rc = animalface::BuildNet(pkg, "cat", kLandmarkOutputs, m_cat)) return rc;
    if (const int rc = animalface::BuildNet(pkg, "pet", kLandmarkOutputs, m_pet)) return rc;
    if (const int rc = animalface::BuildNet(pkg, "dog", kLandmarkOutputs, m_dog)) return rc;
    m_align.clear();
    m_align.resize(static_cast<size_t>(m_max));
    for (auto& a : m_align) {
        a.reset(new (std::nothrow) Alignment());
        if (!a || !a->init(m_pet.get(), m_cat.get(), m_dog.get())) return -1;
    }
    if (m_config & kStillImage) m_still = true;
    m_slots.assign(static_cast<size_t>(m_max), Slot());
    m_landmarks.assign(static_cast<size_t>(m_max), {});
    return 0;
}

bool PetFace::DetectBoxes(const cv::Mat& image, const InputParameter& frame) {
    if (m_work.empty()) m_work.create(frame.height, frame.width, CV_8UC3);
    PetUtils::ProcessImage(image, frame, m_work);
    m_boxes.clear();
    m_scores.clear();
    if (m_work.empty()) return false;
    m_detector->Detect(m_work.clone(), m_boxes, m_scores);
    return !m_boxes.empty();
}

bool PetFace::InitSlot(int k, const cv::Rect_<float>& box, const InputParameter& frame) {
    Slot& s = m_slots[static_cast<size_t>(k)];
    Alignment& a = *m_align[static_cast<size_t>(k)];
    std::vector<cv::Point2f> points;
    int kind = 0;
    if (a.alignment(m_work, box, points, s.score, s.tracking_count, kind, frame.orientation) != 0 || points.empty())
        return false;
    s.kind = kind;
    a.init(points, 0, kColumns, frame.height, frame.width, 10, kColumns);
    m_tracked[static_cast<size_t>(k)] = true;
    s.id = s.reported_id = ++m_last_id;
    animalface::GetPointsVec(points, k, m_landmarks);
    animalface::generateBoxFromPoint(points, s.box);
    return true;
}

void PetFace::TrackSlots(const cv::Mat& image, const InputParameter& frame, bool detect_frame,
                         std::vector<cv::Rect_<float>>* kept) {
    for (int i = 0; i < m_max; ++i) {
        if (!m_tracked[static_cast<size_t>(i)]) continue;
        Slot& s = m_slots[static_cast<size_t>(i)];
        Alignment& a = *m_align[static_cast<size_t>(i)];
        const bool dog = s.kind == 1;
        const bool wanted = dog ? (m_config & kFollowDogs) != 0 : (m_config & kFollowCats) != 0;
        std::vector<cv::Point2f> points;
        if (!wanted || a.alignment(image, frame, points, dog ? 1 : 0, s.score, s.tracking_count) != 0 ||
            points.empty()) {
            m_tracked[static_cast<size_t>(i)] = false;
            m_landmarks[static_cast<size_t>(i)].clear();
            continue;
        }
        std::vector<cv::Point2f> smoothed;
        a.GetCurrentPostition(points, smoothed);
        m_tracked[static_cast<size_t>(i)] = true;
        animalface::GetPointsVec(smoothed, i, m_landmarks);
        animalface::generateBoxFromPoint(smoothed, s.box);
        s.reported_id = s.id;
        if (dog) {
            s.mouth_open = PetUtils::caculate_mouth_dist(smoothed, 42, 57) > 0.65f;
            s.left_eye_open = PetUtils::caculate_eye_dist(smoothed, 58, 62) > (detect_frame ? 1.35f : 1.25f);
            s.right_eye_open = PetUtils::caculate_eye_dist(smoothed, 66, 70) > 1.25f;
        } else {
            s.mouth_open = PetUtils::caculate_mouth_dist(smoothed, 48, 63) > 0.65f;
            s.left_eye_open = PetUtils::caculate_eye_dist(smoothed, 64, 68) > 1.0f;
            s.right_eye_open = PetUtils::caculate_eye_dist(smoothed, 72, 76) > 1.0f;
        }
        if (kept) kept->push_back(s.box);
    }
}

void PetFace::Tracking(const unsigned char* image, const InputParameter& frame) {
    if (m_slots.empty()) return;
    const bool any = animalface::HaveFaceInPreviosFrame(m_tracked);
    ++m_frame;
    m_detect = !any || m_frame % kDetectInterval == 0;
    cv::Mat wrapped;
    if (!PetUtils::GetImage(image, frame, wrapped)) return;

    if (!any) {
        if (!DetectBoxes(wrapped, frame)) return;
        for (int i = 0; i < static_cast<int>(m_boxes.size()) && i < m_max; ++i)
            InitSlot(i, m_boxes[static_cast<size_t>(i)], frame);
    } else if (m_detect) {
        std::vector<cv::Rect_<float>> kept;
        TrackSlots(wrapped, frame, true, &kept);
        // Without a box the frame ends before the duplicate removal.
        if (!DetectBoxes(wrapped, frame)) return;
        std::vector<int> matches;
        animalface::ListMaxLikehoodFaces(kept, m_boxes, m_max, matches);
        for (int k = 0; k < static_cast<int>(m_boxes.size()) && k < m_max; ++k) {
            if (std::find(matches.begin(), matches.end(), k) != matches.end()) continue;
            const auto free_slot = std::find(m_tracked.begin(), m_tracked.end(), false);
            if (free_slot == m_tracked.end()) continue;
            InitSlot(static_cast<int>(free_slot - m_tracked.begin()), m_boxes[static_cast<size_t>(k)], frame);
        }
    } else {
        TrackSlots(wrapped, frame, false, nullptr);
    }
    filter_dup();
}

void PetFace::Detect(const unsigned char* image, const InputParameter& frame) {
    if (m_slots.empty()) return;
    cv::Mat wrapped;
    if (!PetUtils::GetImage(image, frame, wrapped)) return;
    if (!DetectBoxes(wrapped, frame)) {
        m_tracked.assign(m_tracked.size(), false);
        return;
    }
    const int n = std::min(static_cast<int>(m_boxes.size()), m_max);
    for (int j = 0; j < n; ++j) {
        m_tracked[static_cast<size_t>(j)] = true;
        m_slots[static_cast<size_t>(j)].box = m_boxes[static_cast<size_t>(j)];
        m_slots[static_cast<size_t>(j)].score = m_scores[static_cast<size_t>(j)];
    }
    for (int j = n; j < m_max; ++j) m_tracked[static_cast<size_t>(j)] = false;
}

void PetFace::filter_dup() {
    for (int i = 0; i < m_max; ++i) {
        if (!m_tracked[static_cast<size_t>(i)]) continue;
        for (int j = i + 1; j < m_max; ++j) {
            if (!m_tracked[static_cast<size_t>(j)]) continue;
            if (animalface::RegionIOU(m_slots[static_cast<size_t>(i)].box, m_slots[static_cast<size_t>(j)].box) > 0.3f)
                m_tracked[static_cast<size_t>(j)] = false;
        }
    }
}

void PetFace::reset() {
    m_tracked.assign(m_tracked.size(), false);
    for (auto& a : m_align) {
        a.reset(new Alignment());
        a->init(m_pet.get(), m_cat.get(), m_dog.get());
    }
}

int PetFace::Report(AIPetFaceResult& result, int orientation) const {
    result.face_count = 0;
    if (m_slots.empty() || m_landmarks.empty()) return 0;
    int n = 0;
    for (int i = 0; i < m_max && n < vision::AI_MAX_FACE_NUM; ++i) {
        const Slot& s = m_slots[static_cast<size_t>(i)];
        const std::vector<float>& p = m_landmarks[static_cast<size_t>(i)];
        if (!m_tracked[static_cast<size_t>(i)] || p.empty() || s.tracking_count < 3) continue;
        AIPetFaceInfo& out = result.p_faces[n++];
        out = AIPetFaceInfo();
        out.face_pet_type = s.kind == 1 ? animalface::kPetDog : animalface::kPetCat;
        out.rect.left = static_cast<int32_t>(s.box.x);
        out.rect.top = static_cast<int32_t>(s.box.y);
        out.rect.right = static_cast<int32_t>(s.box.x + s.box.width);
        out.rect.bottom = static_cast<int32_t>(s.box.y + s.box.height);
        out.score = s.score;
        for (int k = 0; k < kColumns && static_cast<size_t>(2 * k + 1) < p.size(); ++k)
            out.points_array[k] = {p[2 * k], p[2 * k + 1]};
        float roll;
        if (s.kind == 1) {
            out.yaw = out.pitch = 0.0f;
            roll = PetUtils::get_roll(p, animalface::kPetDog);
        } else {
            float first, second, third;
            PetUtils::get_3d_pose(p, first, second, third);
            out.yaw = second;
            out.pitch = first;
            roll = PetUtils::get_roll(p, animalface::kPetCat);
        }
        out.roll = AdjustRoll(roll, orientation);
        out.id = s.reported_id;
        out.action = (s.left_eye_open ? 1 : 0) | (s.right_eye_open ? 2 : 0) | (s.mouth_open ? 4 : 0);
    }
    result.face_count = n;
    return 0;
}

int PetFace::ReportDetections(AIPetFaceResult& result) const {
    result = AIPetFaceResult();
    int n = 0;
    for (int i = 0; i < m_max && n < vision::AI_MAX_FACE_NUM && static_cast<size_t>(i) < m_tracked.size(); ++i) {
        if (!m_tracked[static_cast<size_t>(i)]) continue;
        const Slot& s = m_slots[static_cast<size_t>(i)];
        AIPetFaceInfo& out = result.p_faces[n++];
        out.rect.left = static_cast<int32_t>(s.box.x);
        out.rect.top = static_cast<int32_t>(s.box.y);
        out.rect.right = static_cast<int32_t>(s.box.x + s.box.width);
        out.rect.bottom = static_cast<int32_t>(s.box.y + s.box.height);
        out.score = s.score;
    }
    result.face_count = n;
    return 0;
}

void PetFace::release() {
    m_align.clear();
    m_pet.reset();
    m_cat.reset();
    m_dog.reset();
    m_slots.clear();
    m_tracked.clear();
    m_landmarks.clear();
    m_detector.reset();
}

}  // namespace petface
}  // namespace vorpa
