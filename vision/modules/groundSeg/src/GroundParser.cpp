#include "vision/modules/groundSeg/src/GroundParser.h"

#include <cmath>
#include <map>
#include <new>

#include <opencv2/imgproc.hpp>

#include "vision/core/ModelPackage.h"
#include "vision/core/PackageKeys.h"
#include "vision/core/Predictor.h"
#include "vision/core/VisionCommon.h"
#include "vision/modules/internal/OutputValues.h"
#include "vision/imgproc/ZvWarpHomography.h"

namespace vorpa {
namespace module {
namespace groundSeg {

using private_utils::predict::ModelOutput;
using private_utils::predict::Predictor;

namespace {


bool Invertible(const cv::Matx33f& m) {
    const double d = cv::determinant(cv::Matx33d(m));
    return std::isfinite(d) && std::fabs(d) > 1e-12;
}

}  // namespace

void GroundSegMap::InitParam(int width, int height) {
    m_width = width;
    m_height = height;
    m_initialised = m_hasHomography = false;
    m_interFrame = m_prevHomography = m_curHomography = cv::Matx33f::eye();
}

void GroundSegMap::InitLocal() {
    for (cv::Mat* m : {&m_count, &m_countWork, &m_prob, &m_probWork, &m_out, &m_outWork}) {
        *m = cv::Mat::zeros(m_height, m_width, CV_8UC1);
    }
    m_border = cv::Mat(m_height, m_width, CV_8UC1, cv::Scalar(255));
    if (m_width > 2 && m_height > 2) m_border(cv::Rect(1, 1, m_width - 2, m_height - 2)).setTo(0);
    m_initialised = false;
}

int GroundSegMap::SetHomography(int status, const cv::Matx33f& H, const cv::Matx33f& /*second*/,
                                const cv::Matx33f& third) {
    if (status != 0) return 0;
    if (m_initialised) {
        // Both inverses are needed; a singular one would fill the map with
        // garbage, so the call is refused and nothing changes.
        if (!Invertible(m_prevHomography) || !Invertible(third)) {
            VorpaLog("GS_SetHomography: singular homography or map matrix\n");
            return -104;
        }
        m_interFrame = third * H * m_prevHomography.inv() * third.inv();
    }
    m_curHomography = H;
    m_hasHomography = true;
    return 0;
}

void GroundSegMap::Warp(const cv::Mat& src, cv::Mat& dst) const {
    cv::zv_warpPerspective_optimized(src, dst, cv::Mat(m_interFrame), cv::Size(m_width, m_height), cv::INTER_LINEAR,
                                     cv::BORDER_CONSTANT, cv::Scalar(0), 0);
}

void GroundSegMap::UpdateLocal(unsigned char* mask) {
    if (!m_hasHomography) return;
    cv::Mat m(m_height, m_width, CV_8UC1, mask);
    if (m_initialised) {
        Warp(m_prob, m_probWork);
        Warp(m_count, m_countWork);
        Warp(m_out, m_outWork);
        for (int y = 0; y < m_height; ++y) {
            unsigned char* c = m_countWork.ptr<unsigned char>(y);
            unsigned char* p = m_probWork.ptr<unsigned char>(y);
            const unsigned char* mv = m.ptr<unsigned char>(y);
            for (int x = 0; x < m_width; ++x) {
                int v = c[x] > 200 ? 200 : (c[x] < 10 ? 0 : c[x]);
                v += 10;
                c[x] = static_cast<unsigned char>(v);
                if (v == 10) p[x] = mv[x];  // newly in view
            }
        }
        cv::addWeighted(m_probWork, 0.7, m, 0.3, 0.0, m_probWork);
    } else {
        m.copyTo(m_probWork);
        m_countWork.setTo(10);
        m_outWork.setTo(0);
    }
    for (int y = 0; y < m_height; ++y) {
        const unsigned char* p = m_probWork.ptr<unsigned char>(y);
        const unsigned char* c = m_countWork.ptr<unsigned char>(y);
        unsigned char* o = m_outWork.ptr<unsigned char>(y);
        for (int x = 0; x < m_width; ++x) {
            if (p[x] > 127) {
                o[x] = 255;
            } else if ((p[x] < 127 && c[x] <= 50) || (p[x] < 10 && c[x] > 50)) {
                o[x] = 0;
            }  // else the warped previous output stays
        }
    }
    m_outWork.copyTo(m);
    m_countWork.setTo(0, m_border);
    cv::swap(m_prob, m_probWork);
    cv::swap(m_count, m_countWork);
    cv::swap(m_out, m_outWork);
    cv::blur(m, m, cv::Size(5, 5), cv::Point(-1, -1), cv::BORDER_REFLECT_101);
    m_prevHomography = m_curHomography;
    m_initialised = true;
}

GroundParser::GroundParser() : m_key(package::packageKey("groundseg")) {}

GroundParser::~GroundParser() { Release(); }

int GroundParser::InitModelFromBuff(const char* buffer, int length, const std::string& output) {
    if (!buffer) return VORPA_ERR_NULL_BUFFER;
    package::ModelPackage pack(m_key);
    if (length <= 0 || pack.InitFromBuf(buffer, length) != 0) {
        VorpaLog("InitModel fails\n");
        return VORPA_ERR_MODEL_LOAD;
    }
    std::map<std::string, std::string> model;
    if (pack.Extract(m_modelNames[size_t(m_modelIndex)], model) != 0 || !model.count("config") ||
        !model.count("weight")) {
        VorpaLog("Model your provide not contain config or weight\n");
        return VORPA_ERR_MODEL_LOAD;
    }
    if (!m_predictor) {
        m_predictor.reset(new (std::nothrow) Predictor());
        if (!m_predictor) return VORPA_ERR_ALLOC;
    }
    m_output = output;
    const std::string& weight = model["weight"];
    const int rc =
        m_predictor->Init(model["config"], weight.data(), static_cast<int>(weight.size()), {"data"}, {output}, 8, 128);
    m_loaded = rc == 0;
    return rc;
}

int GroundParser::SetParam(int kind, float value) {
    switch (kind) {
        case 0:
            if (int(value) < 0 || size_t(int(value)) >= m_modelNames.size()) return VORPA_ERR_INVALID_ARG;
            m_modelIndex = int(value);
            return VORPA_OK;
        case 1: m_paramWidth = int(value); return VORPA_OK;
        case 2: m_paramHeight = int(value); return VORPA_OK;
        case 3: m_paramLocalMap = value != 0.0f; return VORPA_OK;
        default: return VORPA_ERR_INVALID_ARG;
    }
}

int GroundParser::InitParam() {
    if (!m_loaded) return VORPA_ERR_MODEL_MISSING;
    if (m_paramWidth < 1 || m_paramHeight < 1 || int64_t(m_paramWidth) * m_paramHeight > (int64_t(1) << 24)) {
        return VORPA_ERR_INVALID_ARG;
    }
    m_orient = kClockwiseRotate_0;
    m_inWidth = m_outWidth = m_paramWidth;
    m_inHeight = m_outHeight = m_paramHeight;
    m_useLocalMap = m_paramLocalMap;
    m_predictor->NetReshape(m_inWidth, m_inHeight);
    m_map.InitParam(m_outWidth, m_outHeight);
    m_map.InitLocal();
    return VORPA_OK;
}

void GroundParser::GetOutputShape(int* width, int* height) const {
    if (width) *width = m_outWidth;
    if (height) *height = m_outHeight;
}

int GroundParser::Process(const cv::Mat& image, ScreenOrient orientation, unsigned char* mask, bool invert) {
    bool changed = false;
    UpdateOrient(m_orient, orientation, changed);
    if (changed && m_orient <= kClockwiseRotate_270) {
        const bool turned = m_orient == kClockwiseRotate_90 || m_orient == kClockwiseRotate_270;
        m_predictor->NetReshape(turned ? m_inHeight : m_inWidth, turned ? m_inWidth : m_inHeight);
    }
    const int rc = Inference(image, orientation, mask);
    if (rc != 0) {
        VorpaLog("ground segmentation network failed: %d\n", rc);
        return VORPA_ERR_NET;
    }
    if (m_useLocalMap) m_map.UpdateLocal(mask);
    if (invert) {
        for (int64_t i = 0; i < int64_t(m_outWidth) * m_outHeight; ++i) mask[i] = static_cast<unsigned char>(255 - mask[i]);
    }
    return VORPA_OK;
}

int GroundParser::Inference(const cv::Mat& image, ScreenOrient orientation, unsigned char* mask) {
    if (image.empty() || !mask) return -15;
    if (orientation == kClockwiseRotate_Unknown) orientation = kClockwiseRotate_0;
    cv::Mat frame = image;
    cv::Mat upright = m_rotator.Rotate(frame, orientation);
    if (!upright.isContinuous()) upright = upright.clone();
    if (m_predictor->Predict(upright) != 0) return VORPA_ERR_NET;
    const ModelOutput out = m_predictor->GetRawOutput(m_output);
    if (!out.data || out.channels != 2 || out.width != upright.cols || out.height != upright.rows) return VORPA_ERR_NET;
    for (int64_t i = 0; i < int64_t(out.height) * out.width; ++i) {
        const float v = modules::OutputValueAt(out, 2 * i + 1) * 255.0f;
        mask[i] = v > 0.0f ? (v >= 255.0f ? 255 : static_cast<unsigned char>(v)) : 0;
    }
    m_rotator.RotateInPlace(mask, out.height, out.width, CV_8UC1, orientation);
    return VORPA_OK;
}

void GroundParser::Release() {
    m_released = true;
    m_predictor.reset();
    m_loaded = false;
}

}  // namespace groundSeg
}  // namespace module
}  // namespace vorpa
