#include "vision/modules/FaceNewLandmark/src/ModuleHandler.h"

#include <algorithm>
#include <new>

#include "vision/core/ModelPackage.h"
#include "vision/core/PackageKeys.h"
#include "vision/core/VisionCommon.h"
#include "vision/modules/FaceNewLandmark/src/PartPredictor.h"
#include "vision/modules/face/src/FaceImage.h"

namespace vorpa {
namespace module {
namespace FaceNewLandmark {

namespace {
constexpr int kSlots = FACE_NEW_LANDMARK_MAX_FACES;
constexpr int kPoints = FACE_NEW_LANDMARK_POINTS;

void Flatten(const std::vector<cv::Point2f>& points, std::vector<float>& out) {
    out.resize(2 * points.size());
    for (size_t k = 0; k < points.size(); ++k) {
        out[2 * k] = points[k].x;
        out[2 * k + 1] = points[k].y;
    }
}
}  // namespace

ModuleHandler::ModuleHandler() {
    std::fill(m_cur_ids, m_cur_ids + kSlots, -1);
    std::fill(m_prev_ids, m_prev_ids + kSlots, -1);
}

ModuleHandler::~ModuleHandler() { Release(); }

void ModuleHandler::Release() {
    m_predictor.reset();
    for (auto& a : m_aligners) a.reset();
}

bool ModuleHandler::loaded() const { return m_predictor && m_predictor->ready() && m_aligners[0]; }

int ModuleHandler::LoadModelFromBuff(const char* buffer, int length) {
    if (!buffer) return VORPA_ERR_NULL_BUFFER;
    package::ModelPackage package(package::packageKey("facenewlandmark"));
    if (length <= 0 || package.InitFromBuf(buffer, length) != 0) {
        VorpaLog("InitModel fails\n");
        return VORPA_ERR_MODEL_LOAD;
    }
    return InitFaceOutlineModel(package);
}

int ModuleHandler::InitFaceOutlineModel(package::ModelPackage& package) {
    if (!m_predictor) {
        std::shared_ptr<PartPredictor> created(new (std::nothrow) PartPredictor(package));
        // A network that cannot be built is not kept: the handle stays
        // unloaded rather than looking ready.
        if (!created || !created->ready()) {
            VorpaLog("FaceNewLandmark InitModel fails\n");
            return VORPA_ERR_MODEL_LOAD;
        }
        m_predictor = std::move(created);
    }
    if (Init() != 0) {
        VorpaLog("ModuleHandler Init() fails\n");
        return VORPA_ERR_MODEL_LOAD;
    }
    return 0;
}

int ModuleHandler::Init() {
    for (auto& a : m_aligners) {
        a.reset(new (std::nothrow) AlignAlgoSingle(m_predictor, m_smooth_strength));
        if (!a) {
            VorpaLog("face_outline_AlignAlgoe_Init fails\n");
            for (auto& b : m_aligners) b.reset();
            return -9;
        }
        a->Init();
    }
    std::fill(m_cur_ids, m_cur_ids + kSlots, -1);
    std::fill(m_prev_ids, m_prev_ids + kSlots, -1);
    m_raw_points.assign(kSlots, {});
    m_smooth_points.assign(kSlots, {});
    return 0;
}

int ModuleHandler::GetFaceId(int id, const bool taken[kSlots]) {
    // A face that held a slot in the last frame gets it again and goes on
    // with its tracker.
    if (id != -1) {
        for (int s = 0; s < kSlots; ++s) {
            if (m_prev_ids[s] == id && !taken[s]) {
                m_is_new = false;
                return s;
            }
        }
    }
    // Otherwise the lowest slot no face of this frame uses.
    for (int s = 0; s < kSlots; ++s) {
        if (!taken[s]) {
            m_is_new = true;
            return s;
        }
    }
    VorpaLog("人脸数跟踪出错了\n");
    VorpaLog("handler GetFaceId error\n");
    return -1;
}

int ModuleHandler::DoPredict(const FaceNewLandmark_Input_St& input, FaceNewLandmark_Output_St& output) {
    if (!input.image || input.image_width <= 0 || input.image_height <= 0 || input.image_stride <= 0)
        return VORPA_ERR_INVALID_ARG;
    if (input.pixel_fmt < 0 || input.pixel_fmt > 3) return VORPA_ERR_PIXEL_FORMAT;
    const PixelFormatType format = static_cast<PixelFormatType>(input.pixel_fmt);
    if (int64_t{input.image_stride} < minRowBytes(format, input.image_width)) return VORPA_ERR_INVALID_ARG;
    if (input.face_count < 0 || input.face_count > kSlots || (input.face_count > 0 && !input.faces)) {
        VorpaLog("FaceNewLandmark: %d faces, at most %d\n", input.face_count, kSlots);
        return VORPA_ERR_INVALID_ARG;
    }
    for (int i = 0; i < input.face_count; ++i)
        if (!output.faces[i].points) return VORPA_ERR_INVALID_ARG;
    if (!face2::ImgProc::GetImage(input.image, input.image_width, input.image_height, input.image_stride, format,
                                  m_frame_image))
        return VORPA_ERR_INVALID_ARG;

    std::fill(m_cur_ids, m_cur_ids + kSlots, -1);
    // Known faces claim their slots first, so a new face listed before a
    // known one cannot take the known face's slot.
    // Faces known from the last frame claim their slots first, so a new face
    // listed before a known one cannot take the known face's slot.
    int slot_of[kSlots];
    bool is_new[kSlots];
    bool taken[kSlots] = {};
    std::fill(slot_of, slot_of + kSlots, -1);
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < input.face_count; ++i) {
            if (slot_of[i] != -1) continue;
            const int s = GetFaceId(input.faces[i].face_id, taken);
            if (s < 0 || (pass == 0 && m_is_new)) continue;  // new faces wait for the second pass
            slot_of[i] = s;
            is_new[i] = m_is_new;
            taken[s] = true;
            m_cur_ids[s] = input.faces[i].face_id;
        }
    }

    int result = 0;
    for (int i = 0; i < input.face_count; ++i) {
        const int s = slot_of[i];
        if (s < 0) continue;
        AlignAlgoSingle& aligner = *m_aligners[s];
        aligner.setFace(input.faces[i].face_id, is_new[i]);
        aligner.setStrength(m_smooth_strength);
        const int rc = aligner.DoPredict(m_frame_image, input.faces[i], input.pixel_fmt);
        if (rc == 0) {
            aligner.SmoothResult(input.image_height, input.image_width);
        } else {
            if (rc != VORPA_ERR_INVALID_ARG && result == 0) result = rc;
            // A new face without points of its own must not show another
            // face's old outline.
            if (is_new[i] || aligner.smoothed().size() != size_t(kPoints)) aligner.FillUnknown();
        }
        Flatten(aligner.points(), m_raw_points[i]);
        Flatten(aligner.smoothed(), m_smooth_points[i]);
        output.faces[i].face_id = input.faces[i].face_id;
        std::copy(m_smooth_points[i].begin(), m_smooth_points[i].end(), output.faces[i].points);
    }
    std::copy(m_cur_ids, m_cur_ids + kSlots, m_prev_ids);
    output.face_count = input.face_count;
    return result;
}

}  // namespace FaceNewLandmark
}  // namespace module
}  // namespace vorpa

