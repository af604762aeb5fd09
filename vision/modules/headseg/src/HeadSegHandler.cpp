#include "vision/modules/headseg/src/HeadSegHandler.h"

#include <algorithm>
#include <cstring>

#include <opencv2/imgproc.hpp>

#include "vision/core/AlignTransform.h"
#include "vision/core/VisionCommon.h"
#include "vision/imgproc/ZvWarpAffine.h"

namespace vorpa {
namespace beautyengine3 {

namespace {

constexpr float kCropMargin = 1.2f;
constexpr float kRerunDistance = 0.15f;
constexpr int kBlendEntries = 850;

float BlendWeight(float d) {
    if (d > float(kBlendEntries)) return 1.0f;
    const int m = static_cast<int>(d);
    return std::min(0.25f + 0.0017f * m - 0.000001f * float(m) * m, 1.0f);
}

}  // namespace

void getBestAffine(const std::vector<cv::Point2f>& src, const std::vector<cv::Point2f>& dst, cv::Mat& out,
                   bool isfull) {
    CV_Assert(src.size() == dst.size());
    CV_Assert(isfull == false);
    private_utils::GetBestAffine(src, dst, out);
}

void getCropFaceBestAffine(const std::vector<cv::Point2f>& landmarks, int size, float margin, cv::Mat& out) {
    CV_Assert(landmarks.size() == 106);
    CV_Assert(margin >= 0.0f);
    cv::Mat M = cv::Mat::eye(2, 3, CV_32F);
    getBestAffine(landmarks, ReferenceFace(), M, false);
    private_utils::AddMarginToAffineMat(M, out, size, size, margin, margin);
}

float distance(const std::vector<cv::Point2f>& a, const std::vector<cv::Point2f>& b) {
    float sum = 0.0f;
    const size_t n = std::min<size_t>(32, std::min(a.size(), b.size()));
    for (size_t i = 0; i < n; ++i) {
        const cv::Point2f d = a[i] - b[i];
        sum += d.x * d.x + d.y * d.y;
    }
    return sum;
}

void processLongHair(cv::Mat& mask) {
    if (mask.rows < 1) return;
    const unsigned char* bottom = mask.ptr<unsigned char>(mask.rows - 1);
    int count = 0;
    for (int x = 0; x < mask.cols; ++x) count += bottom[x] > 128;
    if (count < 10) return;
    for (int i = 1; i <= 5 && i <= mask.rows; ++i) {
        unsigned char* row = mask.ptr<unsigned char>(mask.rows - i);
        const float f = float(i) * 0.166667f;
        for (int x = 0; x < mask.cols; ++x) row[x] = static_cast<unsigned char>(float(row[x]) * f);
    }
}

TrackingObject::TrackingObject(int width, int height)
    : mask(height, width, CV_8UC1, cv::Scalar(0)),
      prevMask(height, width, CV_8UC1, cv::Scalar(0)),
      crop(height, width, CV_8UC3, cv::Scalar::all(0)) {}

int HeadSegHandler::SetConfig(int width, int height) {
    if (height == 0 || width == 0) return VORPA_ERR_UNKNOWN_PARAM;
    // A negative size can make no crop.
    if (height < 0 || width < 0) return VORPA_ERR_INVALID_ARG;
    m_width = width;
    m_height = height;
    return VORPA_OK;
}

void HeadSegHandler::SetParam(int kind, float value) {
    if (kind == 1) m_tracking = value != 0.0f;
    if (kind == 2) m_maxFaces = value >= 2.0f ? static_cast<int>(value) : 1;
}

int HeadSegHandler::AfterLoad(int rc) {
    if (rc != 0) {
        VorpaLog("initWithNetInputShape::InitModel failed.\n");
        m_inited = false;
        return VORPA_ERR_MODEL_MISSING;
    }
    m_tracked.clear();
    m_pool.clear();
    for (int i = 0; i < m_maxFaces; ++i) m_pool.emplace_back(new TrackingObject(m_width, m_height));
    m_inited = true;
    return VORPA_OK;
}

int HeadSegHandler::InitModel(const char* path) {
    if (!path) return AfterLoad(VORPA_ERR_MODEL_LOAD);
    return AfterLoad(m_net.InitModel(path));
}

int HeadSegHandler::InitModelFromBuff(const char* buffer, int length) {
    if (!buffer || length <= 0) return AfterLoad(VORPA_ERR_MODEL_LOAD);
    return AfterLoad(m_net.InitModelFromBuff(reinterpret_cast<const unsigned char*>(buffer), unsigned(length)));
}

void HeadSegHandler::PreUpdate(const std::map<int, const HeadSegFace*>& faces) {
    for (auto it = m_tracked.begin(); it != m_tracked.end();) {
        if (faces.count(it->first)) {
            ++it;
            continue;
        }
        TrackingObject* obj = it->second;
        obj->active = obj->inited = false;
        obj->mask.setTo(0);
        obj->aligned.clear();
        it = m_tracked.erase(it);
    }
    for (const auto& f : faces) {
        if (m_tracked.count(f.first)) continue;
        for (auto& obj : m_pool) {
            if (obj->active) continue;
            obj->active = true;
            m_tracked[f.first] = obj.get();
            break;
        }
    }
}

int HeadSegHandler::GetOutPut(const HeadSegInput& input, HeadSegOutput* output) {
    std::map<int, const HeadSegFace*> faces;
    for (int i = 0; i < input.face_count; ++i) faces[input.faces[i].face_id] = &input.faces[i];
    m_items.clear();
    m_itemBuffers.clear();
    PreUpdate(faces);
    const cv::Mat frame(input.height, input.width, CV_8UC4, const_cast<unsigned char*>(input.image),
                        size_t(input.stride));
    for (auto& entry : m_tracked) {
        const HeadSegFace* face = faces[entry.first];
        TrackingObject* obj = entry.second;
        std::vector<cv::Point2f> landmarks(106);
        for (int i = 0; i < 106; ++i) landmarks[i] = cv::Point2f(face->points[i].x, face->points[i].y);
        cv::Mat M;
        getCropFaceBestAffine(landmarks, m_width, kCropMargin, M);
        if (M.empty()) M = cv::Mat::zeros(2, 3, CV_32F);
        std::vector<cv::Point2f> aligned;
        cv::transform(landmarks, aligned, M);
        // Each face is compared with its own last landmarks; a new face has
        // none and is run anyway (it is not initialised).
        const float d = obj->aligned.empty() ? 0.0f : 10.0f * distance(obj->aligned, aligned);
        obj->aligned = aligned;
        for (int i = 0; i < 6; ++i) obj->matrix[i] = M.at<float>(i / 3, i % 3);
        cv::Mat crop;
        cv::zv_warpAffine(frame, crop, M, cv::Size(m_width, m_height));
        cv::cvtColor(crop, crop, input.pixel_format == kPixelFormat_RGBA8888 ? cv::COLOR_RGBA2BGR : cv::COLOR_BGRA2BGR);
        m_ranLast = false;
        if (d >= kRerunDistance || !m_tracking || !obj->inited) {
            crop.copyTo(obj->crop);
            cv::Mat fresh(m_height, m_width, CV_8UC1);
            if (m_net.ProcessInt8(obj->crop, 0, fresh.data) == 0) {
                processLongHair(fresh);
                fresh.copyTo(obj->mask);
                m_ranLast = true;
                ++m_networkRuns;
            } else {
                VorpaLog("head segmentation network failed for face %d\n", entry.first);
            }
        }
        if (!obj->inited) obj->mask.copyTo(obj->prevMask);
        if (m_tracking) {
            const float o = BlendWeight(d);
            cv::addWeighted(obj->mask, o, obj->prevMask, 1.0f - o, 0.0, obj->mask);
        }
        obj->mask.copyTo(obj->prevMask);
        obj->inited = true;
    }
    m_itemBuffers.reserve(2 * m_tracked.size());
    for (auto& entry : m_tracked) {
        TrackingObject* obj = entry.second;
        m_itemBuffers.emplace_back(obj->mask.data, obj->mask.data + obj->mask.total());
        unsigned char* alpha = m_itemBuffers.back().data();
        m_itemBuffers.emplace_back(obj->crop.data, obj->crop.data + obj->crop.total() * 3);
        unsigned char* image = m_itemBuffers.back().data();
        HeadSegItem item{};
        item.face_id = entry.first;
        item.alpha = alpha;
        item.image = image;
        item.width = m_width;
        item.height = m_height;
        item.channels = 1;
        std::memcpy(item.matrix, obj->matrix, sizeof(item.matrix));
        m_items.push_back(item);
    }
    output->heads = m_items.empty() ? nullptr : m_items.data();
    output->count = int(m_items.size());
    return VORPA_OK;
}

}  // namespace beautyengine3
}  // namespace vorpa
