#include "vision/modules/foot/src/ModuleHandler.h"

#include <cstdlib>
#include <map>
#include <new>

#include "vision/core/ImageConvert.h"
#include "vision/core/ModelPackage.h"
#include "vision/core/PackageKeys.h"
#include "vision/core/VisionCommon.h"
#include "vision/modules/foot/src/FootDetector.h"
#include "vision/modules/foot/src/FootGlobalResMgr.h"
#include "vision/modules/foot/src/FootLRClassifier.h"
#include "vision/modules/foot/src/KeypointDetector.h"
#include "vision/modules/foot/src/LegSegmentor.h"

namespace vorpa {
namespace module {
namespace foot {

namespace {

// The component of one kind, made on first need from a copy of its slot.
template <class T>
int Ensure(std::unique_ptr<T>& slot, int index) {
    if (slot) return VORPA_OK;
    FootGlobalResMgr* res = FootGlobalResMgr::GetInstance();
    if (!res) return VORPA_ERR_ALLOC;
    slot.reset(new (std::nothrow) T(res->params[size_t(index)]));
    return slot ? VORPA_OK : VORPA_ERR_ALLOC;
}

}  // namespace

ModuleHandler::ModuleHandler() = default;
ModuleHandler::~ModuleHandler() = default;

int ModuleHandler::LoadModelFromBuff(int kind, const unsigned char* data, int size) {
    const FootModelType type = static_cast<FootModelType>(kind);
    int rc = VORPA_ERR_FAILED;
    switch (kind) {
        case FOOT_MODEL_KPS2D:
            rc = Ensure(m_keypoints, 0);
            if (rc == 0) rc = m_keypoints->LoadModelFromBuff(type, data, size);
            break;
        case FOOT_MODEL_DETECTOR:
            if (!m_detector) m_detector.reset(new (std::nothrow) FootDetector());
            rc = m_detector ? m_detector->LoadModelFromBuff(type, data, size) : VORPA_ERR_ALLOC;
            break;
        case FOOT_MODEL_LR:
            rc = Ensure(m_lr, 2);
            if (rc == 0) rc = m_lr->LoadModelFromBuff(type, data, size);
            break;
        case FOOT_MODEL_LEGSEG:
            rc = Ensure(m_legseg, 3);
            if (rc == 0) rc = m_legseg->LoadModelFromBuff(type, data, size);
            break;
        default:
            return VORPA_ERR_FAILED;
    }
    if (rc == VORPA_ERR_ALLOC) return rc;
    if (rc != 0) return VORPA_ERR_MODEL_LOAD;
    m_loaded = true;
    return VORPA_OK;
}

int ModuleHandler::LoadModel(int kind, const char* path) {
    unsigned char* data = nullptr;
    int len = 0;
    if (!path || ReadFileToBuf(path, &data, len) != 0) return VORPA_ERR_MODEL_LOAD;
    const int rc = LoadModelFromBuff(kind, data, len);
    std::free(data);
    return rc;
}

int ModuleHandler::LoadShankModelFromBuff(const unsigned char* data, int size) {
    if (!data) return VORPA_ERR_NULL_BUFFER;
    package::ModelPackage pack(package::packageKey("foot"));
    if (size <= 0 || pack.InitFromBuf(reinterpret_cast<const char*>(data), size) != 0) return VORPA_ERR_MODEL_LOAD;
    std::map<std::string, int> ints;
    m_use_shank = false;
    if (pack.Extract(ints) == 0) {
        const auto it = ints.find("use_shank");
        m_use_shank = it != ints.end() && it->second == 1;
    }
    return VORPA_OK;
}

int ModuleHandler::LoadShankModel(const char* path) {
    unsigned char* data = nullptr;
    int len = 0;
    if (!path || ReadFileToBuf(path, &data, len) != 0) return VORPA_ERR_MODEL_LOAD;
    const int rc = LoadShankModelFromBuff(data, len);
    std::free(data);
    return rc;
}

int ModuleHandler::SetParam(int kind, int value) {
    switch (kind) {
        case kFootParam_UseMask:
            m_use_mask = value != 0;
            return VORPA_OK;
        case kFootParam_DelayMode:
            m_delay_mode = value != 0;
            return VORPA_OK;
        default:
            return VORPA_ERR_INVALID_ARG;
    }
}

void ModuleHandler::SetRenderResolution(int width, int height) { m_render = cv::Size(width, height); }

int ModuleHandler::Do(const FootArgs& args) {
    if (!m_loaded) return VORPA_ERR_FAILED;
    InputParameter input;
    input.height = args.image_height;
    input.width = args.image_width;
    input.row_length = args.image_stride >> 2;
    input.stride_bytes = args.image_stride;
    input.pixel_format = args.pixel_format;
    input.orientation = kClockwiseRotate_0;
    cv::Mat origin;
    if (!GetOriginImage(args.image, input, origin)) return VORPA_ERR_PIXEL_FORMAT;
    if (m_frame.empty()) m_frame.create(args.image_height, args.image_width, CV_8UC3);
    ConvertRotatedBGRImage(origin, input, m_frame);
    // Tracking of detected feet is not part of this handler yet: a frame only
    // finds out whether feet are present.
    if (m_feet.empty()) {
        ++m_frame_count;
        return VORPA_OK;
    }
    return VORPA_ERR_NOT_IMPLEMENTED;
}

int ModuleHandler::DoAndParseResult(const FootArgs& args, FootRet* result) {
    const int rc = Do(args);
    if (rc != 0) return rc;
    if (!m_delay_mode) result->foot_num = 0;
    result->use_shank = m_use_shank;
    return VORPA_OK;
}

}  // namespace foot
}  // namespace module
}  // namespace vorpa
