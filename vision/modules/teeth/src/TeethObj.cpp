#include "vision/modules/teeth/src/TeethObj.h"

#include <new>

#include "vision/core/ModelPackage.h"
#include "vision/core/VisionCommon.h"
#include "vision/modules/face/src/FaceImage.h"

namespace vorpa {
namespace teeth {

const std::vector<float>& TeethMeanFace() {
    static const std::vector<float> face = {
        -30.5306f, -34.4389f, -30.5816f, -22.7480f, -30.5109f, -11.0915f, -29.9379f, 0.6611f,   -28.6119f, 12.4758f,
        -26.3886f, 24.1398f,  -23.2754f, 35.5782f,  -19.1781f, 46.6911f,  -14.0215f, 57.1186f,  -7.7685f,  66.9118f,
        -0.6434f,  76.0234f,  7.1583f,   84.4846f,  15.4657f,  92.4531f,  24.1290f,  99.9439f,  33.4933f,  106.3705f,
        44.1745f,  110.6836f, 55.7170f,  112.0882f, 67.2904f,  110.7342f, 78.0943f,  106.3173f, 87.4111f,  99.8293f,
        96.0744f,  92.3346f,  104.4534f, 84.3872f,  112.3585f, 75.9196f,  119.5503f, 66.7770f,  125.8364f, 56.9201f,
        130.9606f, 46.3930f,  134.9761f, 35.3022f,  137.9687f, 23.8726f,  140.0943f, 12.1635f,  141.3515f, 0.3497f,
        141.8345f, -11.3682f, 141.7525f, -22.9792f, 141.5738f, -34.5604f, -12.5408f, -49.6732f, -3.2213f,  -59.6607f,
        10.1042f,  -62.7672f, 24.0295f,  -61.2204f, 37.5991f,  -57.3629f, 74.1817f,  -57.2559f, 87.8601f,  -61.1037f,
        101.8378f, -62.5933f, 115.1558f, -59.5278f, 124.3484f, -49.7175f, 55.7621f,  -31.5736f, 55.7715f,  -17.0924f,
        55.7893f,  -2.5787f,  55.9344f,  11.8562f,  38.8674f,  25.4992f,  46.8818f,  27.0278f,  56.0617f,  28.4944f,
        65.2587f,  26.9757f,  73.2219f,  25.4830f,  2.4934f,   -30.9780f, 9.5213f,   -35.7316f, 26.9256f,  -34.6501f,
        32.8288f,  -28.5013f, 25.2183f,  -26.5204f, 9.2386f,   -27.2106f, 79.1249f,  -28.2898f, 84.8903f,  -34.4407f,
        102.0751f, -35.7059f, 109.0986f, -31.0599f, 102.5676f, -27.1330f, 86.7077f,  -26.3676f, -0.6074f,  -52.3791f,
        12.1164f,  -53.3848f, 24.8567f,  -52.0921f, 37.2643f,  -49.7498f, 74.6147f,  -49.6433f, 87.1395f,  -51.9718f,
        99.9151f,  -53.2094f, 112.6123f, -52.2481f, 18.3472f,  -36.8324f, 17.1591f,  -25.8967f, 18.4005f,  -31.5892f,
        93.3336f,  -36.7120f, 94.7145f,  -25.7492f, 93.5681f,  -31.4847f, 44.2874f,  -30.0432f, 67.4481f,  -29.9307f,
        37.4431f,  4.8087f,   74.5616f,  4.5335f,   31.3361f,  17.2710f,  80.6721f,  17.2801f,  23.6899f,  52.8621f,
        34.8641f,  46.0570f,  48.6870f,  42.2555f,  55.8486f,  43.5175f,  63.1464f,  42.2438f,  76.9303f,  46.0000f,
        88.0176f,  52.6354f,  80.9100f,  64.9711f,  69.9745f,  73.9469f,  55.9203f,  76.8184f,  41.8649f,  73.9041f,
        30.9802f,  64.9824f,  26.7957f,  53.4145f,  40.6871f,  50.3871f,  55.9402f,  50.4051f,  71.0994f,  50.4588f,
        84.9700f,  53.2410f,  71.9465f,  61.7389f,  55.9493f,  64.8236f,  39.9447f,  61.7707f,  18.4005f,  -31.5892f,
        93.5681f,  -31.4847f};
    return face;
}

const std::vector<float>& TeethMeanShape() {
    static const std::vector<float> shape = {39.7800f, 55.1676f, 45.3718f, 55.5826f, 46.9681f, 56.5278f,
                                             55.0510f, 57.0297f, 56.6173f, 57.0305f, 64.7010f, 56.5382f,
                                             66.2995f, 55.6008f, 71.8928f, 55.1942f};
    return shape;
}

namespace {

// The contour and mouth points that decide whether a face left the frame.
bool CountsForPartFace(int i) { return i <= 32 || (i >= 84 && i <= 103); }

}  // namespace

TeethObj::TeethObj() {
    for (int i = 0; i < TEETH_MAX_FACE_NUM; ++i) {
        m_first_frame[i] = true;
        m_part_face_count[i] = 0;
    }
}

TeethObj::~TeethObj() = default;

int TeethObj::InitTeethModel(package::ModelPackage& package) {
    if (!m_predictor) {
        m_predictor.reset(new (std::nothrow) PartPredictor(package));
        if (!m_predictor) {
            VorpaLog("teeth: the landmark network cannot be allocated\n");
            return VORPA_ERR_ALLOC;
        }
        if (!m_predictor->ready()) {
            // A handle without a usable network must not look loaded.
            m_predictor.reset();
            VorpaLog("teeth: the package holds no usable \"teeth8pts\" network\n");
            return VORPA_ERR_MODEL_LOAD;
        }
    }
    m_teeth_in_crop = cv::Mat::zeros(2, 8, CV_32F);
    m_last_teeth = cv::Mat::zeros(2, 8, CV_32F);
    m_face_in_crop = cv::Mat::zeros(2, 106, CV_32F);
    m_face_in_frame = cv::Mat::zeros(2, 106, CV_32F);
    m_points.clear();
    return 0;
}

int TeethObj::DoPredictAll(const TeethInput& input, TeethOutput& output) {
    for (int i = 0; i < input.face_count; ++i) {
        const TeethFaceInfo& face = input.faces[i];
        DoPredict(input, face);
        // Before any accepted teeth the list is the zero points of the last
        // teeth, so every output entry has its eight points.
        if (m_points.size() != TEETH_POINT_NUM) m_points.assign(TEETH_POINT_NUM, cv::Point2f(0.0f, 0.0f));
        TeethEntry& entry = output.faces[i];
        entry.face_id = face.face_id;
        if (IsPartFace(face, input.width, input.height, i)) {
            ++m_part_face_count[i];
            m_first_frame[i] = true;
            for (int k = 0; k < TEETH_POINT_NUM; ++k) {
                entry.points[k].x = static_cast<float>(input.width + 20);
                entry.points[k].y = m_points[k].y;
            }
        } else {
            m_part_face_count[i] = 0;
            Smooth(i, input.width, input.height);
            for (int k = 0; k < TEETH_POINT_NUM; ++k) {
                entry.points[k].x = m_smoothed[k].x;
                entry.points[k].y = m_smoothed[k].y;
            }
        }
    }
    output.face_count = input.face_count;
    return 0;
}

bool TeethObj::IsPartFace(const TeethFaceInfo& face, int width, int height, int slot) const {
    int outside_x = 0, outside_y = 0;
    for (int i = 0; i < 106; ++i) {
        if (!CountsForPartFace(i)) continue;
        const float x = face.points[i].x, y = face.points[i].y;
        if (x < 0.0f || x >= static_cast<float>(width)) ++outside_x;
        if (y < 0.0f || y >= static_cast<float>(height)) ++outside_y;
    }
    VorpaLog("cnt_invisible_x: %d, cnt_invisible_y:  %d\n", outside_x, outside_y);
    // A face that has been leaving for several frames needs one point less.
    const int threshold = m_part_face_count[slot] <= 3 ? 20 : 19;
    return outside_x >= threshold || outside_y >= threshold;
}

void TeethObj::Smooth(int slot, int width, int height) {
    if (m_first_frame[slot]) {
        m_trackers[slot].init(m_points, 0, TEETH_POINT_NUM, height, width, m_smooth, TEETH_POINT_NUM);
        m_first_frame[slot] = false;
        m_smoothed = m_points;
        return;
    }
    m_smoothed.clear();
    m_trackers[slot].GetCurrentPostition(m_points, m_smoothed);
    m_trackers[slot].motionless_smooth(m_points, m_smoothed, 0, TEETH_POINT_NUM, 1);
    if (m_smoothed.size() != TEETH_POINT_NUM) m_smoothed = m_points;
}

int TeethObj::DoPredict(const TeethInput& input, const TeethFaceInfo& face) {
    if (!input.image || input.width <= 0 || input.height <= 0 || input.stride <= 0) return VORPA_ERR_INVALID_ARG;
    if (static_cast<unsigned>(input.pixel_format) > 3) return VORPA_ERR_PIXEL_FORMAT;
    if (!face2::ImgProc::GetImage(input.image, input.width, input.height, input.stride, input.pixel_format, m_frame))
        return VORPA_ERR_INVALID_ARG;
    std::vector<float> landmarks(212);
    for (int i = 0; i < 106; ++i) {
        landmarks[2 * i] = face.points[i].x;
        landmarks[2 * i + 1] = face.points[i].y;
    }
    m_transform.setMeanFace(TeethMeanFace());
    // Landmarks without spread allow no transform: the face keeps the points
    // it had rather than warping with a broken one.
    if (!m_transform.computeTransform(landmarks)) return VORPA_ERR_INVALID_ARG;
    m_transform.warpImage(m_frame, m_crop, cv::Size(kCropSize, kCropSize));
    if (face2::ImgProc::ConvertToBGR(m_crop, input.pixel_format, m_bgr_crop) != 0) return VORPA_ERR_PIXEL_FORMAT;
    if (!m_bgr_crop.isContinuous()) m_bgr_crop = m_bgr_crop.clone();
    int rc = m_predictor->Predict(m_bgr_crop);
    if (rc != 0) return rc;
    cv::Mat offsets;
    rc = m_predictor->GetLandmark(offsets);
    if (rc != 0) return rc;
    const std::vector<float>& mean = TeethMeanShape();
    for (int k = 0; k < 8; ++k) {
        m_teeth_in_crop.at<float>(0, k) = offsets.at<float>(0, k) + mean[2 * k];
        m_teeth_in_crop.at<float>(1, k) = offsets.at<float>(1, k) + mean[2 * k + 1];
    }
    if (Check_occlusion(face, m_transform) == kOcclusionRejected) return 0;
    m_transform.tranformPoints2OriginalImage(m_teeth_in_crop, m_last_teeth);
    m_points.resize(TEETH_POINT_NUM);
    for (int k = 0; k < 8; ++k) m_points[k] = cv::Point2f(m_last_teeth.at<float>(0, k), m_last_teeth.at<float>(1, k));
    return 0;
}

void TeethObj::RestoreLastTeeth() {
    m_points.clear();
    for (int k = 0; k < 8; ++k) m_points.emplace_back(m_last_teeth.at<float>(0, k), m_last_teeth.at<float>(1, k));
}

int TeethObj::Check_occlusion(const TeethFaceInfo& face, ImageTransformNewAlign transform) {
    for (int i = 0; i < 106; ++i) {
        m_face_in_frame.at<float>(0, i) = face.points[i].x;
        m_face_in_frame.at<float>(1, i) = face.points[i].y;
    }
    transform.tranformPoints2WarpedImage(m_face_in_frame, m_face_in_crop);
    auto X = [&](int i) { return m_face_in_crop.at<float>(0, i); };
    auto Y = [&](int i) { return m_face_in_crop.at<float>(1, i); };
    // An upper inner lip below the lower one means the mouth is occluded.
    if (Y(97) - Y(103) > 5.0f || Y(98) - Y(102) > 5.0f || Y(99) - Y(101) > 5.0f) {
        RestoreLastTeeth();
        return kOcclusionRejected;
    }
    const float upper = static_cast<float>((double(Y(97)) + Y(98) + Y(99)) * (1.0 / 3.0));
    const float lower = static_cast<float>((double(Y(101)) + Y(102) + Y(103)) * (1.0 / 3.0));
    float teeth_y = 0.0f;
    for (int k = 0; k < 8; ++k) teeth_y += m_teeth_in_crop.at<float>(1, k);
    teeth_y /= 8.0f;
    if (teeth_y >= upper - 6.0f && teeth_y <= lower + 6.0f) return 0;
    for (int k = 0; k < 8; ++k) m_teeth_in_crop.at<float>(1, k) = (upper + lower) / 2.0f;
    const float left = (X(84) + X(96)) / 2.0f, right = (X(90) + X(100)) / 2.0f;
    if (right - left < -5.0f) {
        RestoreLastTeeth();
        return kOcclusionRejected;
    }
    float teeth_x = 0.0f;
    for (int k = 0; k < 8; ++k) teeth_x += m_teeth_in_crop.at<float>(0, k);
    teeth_x /= 8.0f;
    if (teeth_x >= left + 8.0f && teeth_x <= right - 8.0f) return 0;
    const float shift = (left + right) / 2.0f - teeth_x;
    for (int k = 0; k < 8; ++k) m_teeth_in_crop.at<float>(0, k) += shift;
    return 0;
}

}  // namespace teeth
}  // namespace vorpa
