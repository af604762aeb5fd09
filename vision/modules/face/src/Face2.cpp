#include "vision/modules/face/src/Face2.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <new>

#include "vision/core/ModelPackage.h"
#include "vision/modules/face/src/AlignAlgo.h"
#include "vision/modules/face/src/FaceDetectors.h"
#include "vision/modules/face/src/FaceImage.h"
#include "vision/modules/face/src/FaceSmoothHelper.h"
#include "vision/modules/face/src/FaceUtils.h"
#include "vision/modules/face/src/HeadPoseEstimate.h"
#include "vision/modules/face/src/IndianHeadRollDetectHandler.h"
#include "vision/modules/face/src/PredictorContainer.h"

namespace vorpa {
namespace face2 {

int ParseMeanFaceEntry(const std::string& weight, align::Landmark& out) {
    const size_t counts[] = {212, 480, 480, 212, 480, 40};
    size_t total = 0;
    for (size_t c : counts) total += c;
    if (weight.size() < (total + 1) * 4) {
        VorpaLog("mean face entry holds %zu bytes, needs %zu\n", weight.size(), (total + 1) * 4);
        return VORPA_ERR_MODEL_LOAD;
    }
    int32_t marker = 0;
    std::memcpy(&marker, weight.data() + total * 4, 4);
    if (marker != kMeanFaceEndMarker) {
        VorpaLog("mean face entry ends with %d\n", marker);
        return VORPA_ERR_MODEL_LOAD;
    }
    std::vector<float>* tables[] = {&out.Base120MeanFace, &out.ExtraInfoMeanFace, &out.ExtraInfoMapping2,
                                    &out.PartFaceMeanFace, &out.ExtraInfoFastMeanFace, &out.MeanIris};
    int offset = 0;
    for (int t = 0; t < 6; ++t) {
        tables[t]->resize(counts[t]);
        freadbuf(tables[t]->data(), 4, static_cast<int>(counts[t]),
                 reinterpret_cast<const unsigned char*>(weight.data()), offset);
    }
    return 0;
}

Face2::Face2() = default;
Face2::~Face2() { Release(); }

void Face2::Release() {
    m_inited = m_detectors_ready = m_extra_ready = false;
    m_stages.clear();
    m_rolls.clear();
    m_video.reset();
    m_image.reset();
    m_slow.reset();
    m_container.reset();
}

int Face2::NewStage(std::unique_ptr<align::AlignAlgo>& out) {
    out.reset(new (std::nothrow) align::AlignAlgo(m_container.get(), m_size));
    if (!out) return VORPA_ERR_ALLOC;
    if (!out->Init()) return VORPA_ERR_EMPTY;
    out->setFaceMaskSmoothOff(m_face_mask_off != 0);
    return 0;
}

int Face2::Init(uint64_t flags, package::ModelPackage& package) {
    if (m_max_faces < 1 || m_max_faces > 10) m_max_faces = 10;
    std::map<std::string, std::string> entry;
    if (package.Extract("mean", entry) != 0 || entry.find("weight") == entry.end()) return VORPA_ERR_MODEL_LOAD;
    align::Landmark tables;
    if (ParseMeanFaceEntry(entry["weight"], tables) != 0) return VORPA_ERR_MODEL_LOAD;

    m_video.reset(new (std::nothrow) detect::FaceDetector());
    if (!m_video) return VORPA_ERR_ALLOC;
    int rc = m_video->Init(package);
    if (rc != 0) return rc;
    m_video->SetMinSideLen(128);
    if (flags & 0x40000) {
        m_image.reset(new (std::nothrow) detect::ImageFaceDetector());
        if (!m_image) return VORPA_ERR_ALLOC;
        if ((rc = m_image->Init(package)) != 0) return rc;
        m_image->SetMinSideLen(160);
    }
    if (flags & 0x80000) {
        m_slow.reset(new (std::nothrow) detect::SlowImageFaceDetector());
        if (!m_slow) return VORPA_ERR_ALLOC;
        if ((rc = m_slow->Init(package)) != 0) return rc;
        m_slow->SetMinSideLen(192);
    }
    m_detectors_ready = true;
    if (flags & 0x100000)
        m_size = 160;
    else if (flags & 0x200000)
        m_size = 120;
    else
        return VORPA_ERR_UNKNOWN_PARAM;
    m_container.reset(new (std::nothrow) PredictorContainer(m_size));
    if (!m_container) return VORPA_ERR_ALLOC;
    m_container->landmarks() = tables;
    m_container->InitStage1(flags, package);
    // A handle whose landmark networks cannot run would never find a face.
    if (!m_container->Stage1Usable(flags)) {
        VorpaLog("face package lacks the landmark networks of size %d\n", m_size);
        return VORPA_ERR_MODEL_LOAD;
    }
    // The action classifiers only add flags to faces found without them.
    if ((flags & 0x2) && !m_container->ActionReady(0))
        VorpaLog("face package has no eye-closed network: eye closure is unavailable\n");
    if ((flags & 0x40) && !m_container->ActionReady(1))
        VorpaLog("face package has no pout network: pout is unavailable\n");
    m_stages.clear();
    m_rolls.clear();
    for (int i = 0; i < m_max_faces; ++i) {
        std::unique_ptr<align::AlignAlgo> stage;
        if ((rc = NewStage(stage)) != 0) return rc;
        m_stages.push_back(std::move(stage));
        m_rolls.push_back(std::make_unique<face::IndianHeadRollDetectHandler>());
    }
    m_slots.assign(m_max_faces, Slot());
    m_creation_flags = flags;
    m_inited = true;
    return 0;
}

int Face2::InitExtraModel(uint64_t flags, const std::string& key, const char* buffer, unsigned length) {
    if (!Ready()) return VORPA_ERR_MODEL_NOT_LOADED;
    if (flags != 0x100 && flags != 0x800 && flags != 0x900 && flags != 0x300100 && flags != 0x300900) {
        VorpaLog("extra model config err: %llu\n", static_cast<unsigned long long>(flags));
        return VORPA_ERR_UNKNOWN_PARAM;
    }
    if (!m_container->InitStage2(flags, key, buffer, length)) return VORPA_ERR_MODEL_LOAD;
    for (auto& stage : m_stages)
        if (!stage->InitExtra(flags)) return VORPA_ERR_EMPTY;
    m_creation_flags |= flags;
    m_extra_flags = flags;
    m_extra_ready = true;
    return 0;
}

int Face2::InitExtraFastModel(const std::string& key, const char* buffer, unsigned length) {
    if (!Ready()) return VORPA_ERR_MODEL_NOT_LOADED;
    if (!m_container->InitStage2Fast(key, buffer, length)) return VORPA_ERR_MODEL_LOAD;
    m_creation_flags |= 0x300000;
    m_extra_flags |= 0x300000;
    for (auto& stage : m_stages)
        if (!stage->InitExtra(m_extra_flags)) return VORPA_ERR_EMPTY;
    m_extra_ready = true;
    return 0;
}

bool Face2::WrapFrame(const unsigned char* data, const InputParameter& param, cv::Mat& out) const {
    const int stride = param.stride_bytes > 0 ? param.stride_bytes : param.row_length;
    if (!ImgProc::GetImage(data, param.width, param.height, stride, param.pixel_format, out)) return false;
    if (out.cols != param.width || out.rows != param.height) return false;
    const int longer = std::max(out.cols, out.rows), shorter = std::min(out.cols, out.rows);
    return shorter > 0 && longer <= 50 * shorter;
}

bool Face2::Upright(const cv::Mat& frame, const InputParameter& param) {
    if (ImgProc::ConvertToBGR(frame, param.pixel_format, m_bgr) != 0 || m_bgr.empty()) return false;
    if (m_bgr.cols != param.width || m_bgr.rows != param.height) return false;
    m_rotate.RotateFront(m_bgr, param.orientation, m_upright);
    return !m_upright.empty();
}

void Face2::InitSmoothing(int s, const std::vector<cv::Point2f>& landmarks, const InputParameter& param,
                          bool zeroPose) {
    align::AlignAlgo& stage = *m_stages[s];
    const int rows = param.height, cols = param.width;
    if (param.config & 0x900) {
        Helper::ExtraInfoSmoothInit(stage, rows, cols, landmarks, m_cl, m_il, m_el, m_contour, m_inner_now, m_extra);
        Helper::IrisInfoSmoothInit(stage, rows, cols, landmarks, m_irl, m_iris);
    } else {
        Helper::BaseInfoSmoothInit(stage, rows, cols, landmarks, m_contour, m_inner_now);
    }
    if (!zeroPose) return;
    m_pose.assign(3, 0.0f);
    Helper::EularInfoSmoothInit(stage, m_pose, true);
}

bool Face2::TrackSlot(int s, const cv::Mat& image, const InputParameter& param, bool reset, bool smooth) {
    Slot& slot = m_slots[s];
    align::AlignAlgo& stage = *m_stages[s];
    m_points.clear();
    m_out.clear();
    stage.FaceAlignment(image, m_points, m_vis, slot.part_face, param, m_out);
    if (m_points.empty()) {
        slot.active = false;
        slot.part_face = false;
        return false;
    }
    const std::vector<cv::Point2f>* base = &m_points;
    if (m_points.size() != 106) {
        m_base_points.assign(m_points.begin(), m_points.begin() + std::min<size_t>(m_points.size(), 106));
        base = &m_base_points;
    }
    const float roll = face::HeadPoseEstimate::getSelfRoll(*base, m_scratch);
    m_pose = {m_out.yaw, roll, m_out.pitch};
    if (smooth) {
        if (reset) {
            InitSmoothing(s, m_points, param, false);
            Helper::EularInfoSmoothInit(stage, m_pose, false);
        } else if (param.config & 0x900) {
            Helper::ExtraInfoSmoothOutput(stage, m_points, m_cl, m_il, m_el, m_co, m_io, m_eo, m_affine);
            Helper::IrisInfoSmoothOutput(stage, m_points, m_irl, m_iro);
        } else {
            Helper::BaseInfoSmoothOutput(stage, m_points, m_cl, m_il, m_co, m_io);
        }
    }
    slot.active = true;
    for (int k = 0; k < 3; ++k) slot.masks[k] = m_out.masks[k];
    slot.landmarks = m_points;
    slot.visibility = m_vis;
    slot.id = slot.pending_id;
    slot.tracking_count += 1;
    slot.box = Utils::GenerateBoxFromPoint(m_points);
    if (smooth) {
        m_pose_out.clear();
        stage.pointSmoother(5).GetCurrentSeq(m_pose, m_pose_out);
        if (m_pose_out.size() == 3) m_pose = m_pose_out;
    }
    slot.pose = {m_pose[0], m_pose[1], m_pose[2]};
    bool moving = false;
    m_rolls[s]->MoveDetect(slot.pose[1], moving, 0);
    slot.head_roll = moving;
    slot.actions = m_out.actions;
    slot.score = m_out.prob.face;
    slot.occlusion = m_out.prob.occlusion;
    slot.part_face = Utils::IsPartFace(m_points, slot.pose[0], image);
    return true;
}

void Face2::PureTracking(const cv::Mat& image, const InputParameter& param, bool reset) {
    for (int s = 0; s < m_max_faces; ++s)
        if (m_slots[s].active) TrackSlot(s, image, param, reset, true);
}

void Face2::PureDetect(const cv::Mat& image, const InputParameter& param, bool tracking, bool refine) {
    if (!Upright(image, param)) return;
    ++m_detection_runs;
    m_boxes.clear();
    m_scores.clear();
    if (m_video->Detect(m_upright, m_boxes, m_scores) != 0 || m_boxes.empty()) return;
    std::vector<bool>& taken = m_taken;
    taken.assign(m_boxes.size(), false);
    if (tracking) {
        m_active_boxes.clear();
        m_turned_boxes.clear();
        for (const Slot& s : m_slots)
            if (s.active) m_active_boxes.push_back(s.box);
        for (const cv::Rect2f& b : m_boxes)
            m_turned_boxes.push_back(Utils::RotateRect(b, m_upright.rows, m_upright.cols, param.orientation));
        Utils::GetMaxLikehoodFaces(m_active_boxes, m_turned_boxes, m_max_faces, m_matches);
        for (int i : m_matches)
            if (i >= 0) taken[i] = true;
    }
    for (int i = 0; i < static_cast<int>(m_boxes.size()) && i < m_max_faces; ++i) {
        int s = i;
        if (tracking) {
            if (taken[i]) continue;
            s = -1;
            for (int k = 0; k < m_max_faces && s < 0; ++k)
                if (!m_slots[k].active) s = k;
            if (s < 0) continue;
        }
        Slot& slot = m_slots[s];
        cv::Rect_<float> box = m_boxes[i];
        m_points.clear();
        m_stages[s]->FaceAlignment(m_upright, box, m_points, m_vis, param);
        if (m_points.empty()) {
            slot.active = false;
            slot.part_face = false;
            continue;
        }
        InitSmoothing(s, m_points, param, true);
        slot.active = true;
        slot.id = slot.pending_id = ++m_last_id;
        slot.tracking_count = 1;
        slot.box = Utils::GenerateBoxFromPoint(m_points);
        slot.part_face = Utils::IsPartFace(m_points, slot.pose[0], image);
        slot.landmarks.clear();
        slot.visibility.clear();
        if (refine) TrackSlot(s, image, param, false, true);
    }
}

void Face2::FilterDup() { FilterDuplicateFaces(m_slots); }

void FilterDuplicateFaces(std::vector<Face2::Slot>& f) {
    const int n = static_cast<int>(f.size());
    for (int i = 0; i < n; ++i) {
        if (!f[i].active) continue;
        for (int j = i + 1; j < n; ++j) {
            if (!f[j].active) continue;
            if (Utils::IoU(f[i].box, f[j].box) > 0.2f) {
                if (f[j].id > f[i].id)
                    f[j].active = false;
                else
                    f[i].active = false;
            }
        }
    }
    for (int j = 0; j < n; ++j)
        for (int k = j + 1; k < n; ++k)
            if (f[j].active && f[k].active && Utils::IsBBoxContain(f[j].box, f[k].box) == -1) f[k].active = false;
    for (int k = 0; k < n; ++k) {
        if (!f[k].active) continue;
        for (int l = k + 1; l < n; ++l)
            if (f[l].active && Utils::IsBBoxContain(f[k].box, f[l].box) == 1) {
                f[k].active = false;
                break;
            }
    }
}

int Face2::DoTracking(const unsigned char* image, const InputParameter& param) {
    const uint64_t config = param.config;
    if (!Ready() || ((config & 0x100) && !m_extra_ready)) return VORPA_ERR_MODEL_NOT_LOADED;
    const bool changed = config != m_prev_config;
    m_prev_config = config;
    bool faces = false;
    for (int s = 0; s < m_max_faces; ++s) faces = faces || m_slots[s].active;
    // Tracked faces live in the coordinates of the frames they were found
    // on. When the caller's frames change size (the engine picks another
    // detection size after an effect loads), tracking from those points
    // would follow a box in the wrong place: the faces are found again on
    // this frame instead, and refined at once, so they are not lost.
    const bool resized = faces && (param.width != m_frame_width || param.height != m_frame_height);
    if (resized) {
        for (int s = 0; s < m_max_faces; ++s) {
            m_slots[s].active = false;
            m_slots[s].part_face = false;
        }
        faces = false;
    }
    if (!m_user_smoothing) m_inner_now = ((config & 0x100) && (config & 0x300000) != 0x300000) ? 1.5f : 10.0f;
    const bool first = m_counter == -1;
    m_counter += 1;
    bool detect_frame = false;
    if (faces) {
        m_no_face_streak = 0;
        detect_frame = first || m_counter % m_interval == 0;
    } else {
        // Interval 1 or 2 makes the long period 0: it never divides.
        const int period = m_no_face_streak < 9 ? 2 : (m_no_face_streak < 29 ? 4 : std::max(1, m_interval / 3));
        m_no_face_streak += 1;
        if (!first && !resized && m_counter % period != 0 && !(config & 0x1000)) return 0;
    }
    cv::Mat frame;
    if (!WrapFrame(image, param, frame)) return VORPA_ERR_EMPTY;
    m_frame_width = param.width;
    m_frame_height = param.height;
    if (config & 0x1000) {
        PureTracking(frame, param, changed);
        PureDetect(frame, param, true, true);
    } else if (faces && !detect_frame) {
        PureTracking(frame, param, changed);
    } else if (faces) {
        PureTracking(frame, param, changed);
        PureDetect(frame, param, true, false);
    } else {
        PureDetect(frame, param, false, resized);
    }
    FilterDup();
    return 0;
}

int Face2::DoImageDetect(const unsigned char* image, const InputParameter& param, bool slow, bool boxes_only) {
    if (!Ready() || ((param.config & 0x100) && !m_extra_ready)) return VORPA_ERR_MODEL_NOT_LOADED;
    for (Slot& s : m_slots) s.active = s.part_face = false;
    cv::Mat frame;
    if (!WrapFrame(image, param, frame) || !Upright(frame, param)) return VORPA_ERR_EMPTY;
    private_utils::ssd::Detector* detector =
        slow ? static_cast<private_utils::ssd::Detector*>(m_slow.get()) : m_image.get();
    if (detector == nullptr) return VORPA_ERR_MODEL_NOT_LOADED;
    m_boxes.clear();
    m_scores.clear();
    ++m_detection_runs;
    if (detector->Detect(m_upright, m_boxes, m_scores) != 0 || m_boxes.empty()) return 0;
    const int n = std::min(static_cast<int>(m_boxes.size()), m_max_faces);
    if (boxes_only) {
        for (int i = 0; i < n; ++i) {
            m_slots[i].active = true;
            m_slots[i].box = m_boxes[i];
            m_slots[i].score = m_scores[i];
            m_slots[i].occlusion = 0;
        }
        FilterDup();
        return 0;
    }
    for (int i = 0; i < n; ++i) {
        cv::Rect_<float> box = m_boxes[i];
        m_points.clear();
        m_stages[i]->FaceAlignment(m_upright, box, m_points, m_vis, param);
        if (m_points.empty()) continue;
        Slot& slot = m_slots[i];
        slot.active = true;
        slot.id = slot.pending_id = ++m_last_id;
        slot.tracking_count = 1;
        slot.landmarks.clear();
    }
    for (int round = 0; round < 2; ++round)
        for (int s = 0; s < m_max_faces; ++s)
            if (m_slots[s].active) {
                m_slots[s].part_face = false;
                TrackSlot(s, frame, param, false, false);
            }
    FilterDup();
    return 0;
}

int Face2::Resize(int n) {
    if (n == m_max_faces) return 0;
    if (n > m_max_faces) {
        for (int i = m_max_faces; i < n; ++i) {
            std::unique_ptr<align::AlignAlgo> stage;
            if (NewStage(stage) != 0) return VORPA_ERR_FAILED;
            if (m_extra_ready && !stage->InitExtra(m_extra_flags)) return VORPA_ERR_FAILED;
            m_stages.push_back(std::move(stage));
            m_rolls.push_back(std::make_unique<face::IndianHeadRollDetectHandler>());
            m_slots.push_back(Slot());
        }
        m_max_faces = n;
        return 0;
    }
    for (int i = n; i < m_max_faces; ++i) {
        if (!m_slots[i].active) continue;
        for (int t = 0; t < n; ++t)
            if (!m_slots[t].active) {
                m_slots[t] = m_slots[i];
                std::swap(m_stages[t], m_stages[i]);
                std::swap(m_rolls[t], m_rolls[i]);
                break;
            }
    }
    m_slots.resize(n);
    m_stages.resize(n);
    m_rolls.resize(n);
    m_max_faces = n;
    return 0;
}

int Face2::SetParam(int kind, float value) {
    if (!Ready()) return VORPA_ERR_MODEL_NOT_LOADED;
    const int iv = static_cast<int>(value);
    switch (kind) {
        case 1:
            if (value < 1) return VORPA_ERR_FAILED;
            m_interval = iv;
            return 0;
        case 2:
            if (value < 1) return VORPA_ERR_FAILED;
            return Resize(std::min(iv, 10));
        case 4:
            m_contour = m_inner = m_inner_now = (value >= 0 && value <= 10000) ? value : 10.0f;
            m_user_smoothing = true;
            return 0;
        case 5:
            m_extra = (value >= 0 && value <= 10000) ? value : 10.0f;
            return 0;
        case 6:
            return value < 0 ? VORPA_ERR_FAILED : 0;
        case 7:
            m_affine = iv != 0;
            return 0;
        case 8:
            if (value < 0) return VORPA_ERR_FAILED;
            m_face_mask_off = iv;
            for (auto& stage : m_stages) stage->setFaceMaskSmoothOff(iv != 0);
            return 0;
        default:
            return 0;
    }
}

}  // namespace face2
}  // namespace vorpa
