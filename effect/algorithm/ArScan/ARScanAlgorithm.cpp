#include "effect/algorithm/ArScan/ARScanAlgorithm.h"

#include <cJSON.h>

#include <cstring>
#include <memory>

#include "effect/algorithm/DetectorWrapperSupport.h"
#include "effect/base/ResourceFinder.h"
#include "effect/effect_framework/event/VqeEvent.h"
#include "foundation/Files/PackagePath.h"
#include "foundation/log/VQELog.h"
#include "render_core/util/file/FileResource.h"
#include "vision/api/ArScanApi.h"

namespace VQE {

namespace {

const char* const kModelNames[] = {"ar_scan/zv_arscan_raw_v2.0.dat", "ar_scan/zv_arscan_voc_v2.0.dat"};

std::unique_ptr<unsigned char[]> readAll(const std::shared_ptr<FileResource>& resource, long long& size) {
    size = 0;
    std::unique_ptr<unsigned char[]> content;
    if (resource) content.reset(resource->readData(size));
    if (!content || size < 1) {
        content.reset();
        size = 0;
    }
    return content;
}

// A model name from a parameter file: relative and staying in the file's folder.
bool acceptableName(const std::string& name) {
    if (!name.empty() && name[0] != '/' && VQEBasic::PackagePath::isContained(name)) return true;
    VQE_LOG(6, "ARScanAlgorithm: model name refused: %s", name.c_str());
    return false;
}

void resetScanner(void* scanner) {
    const int32_t code = vision::callModule(&vision::ArScanApi::ARS_ResetARScan, vision::kVisionNoModule, scanner);
    if (code != 0) VQE_LOG(6, "ARScanAlgorithm: reset failed! %d", code);
}

}  // namespace

void algorithm_param_ar_scan::reset() {
    configPath.clear();
    serialModelPath = kModelNames[0];
    vocModelPath = kModelNames[1];
}

std::string algorithm_param_ar_scan::relative2AbsPath(const std::string& name) const {
    const size_t slash = configPath.rfind('/');
    return slash == std::string::npos ? name : configPath.substr(0, slash + 1) + name;
}

int ARScanTask::arScanStatus2UniformScanCode(int status) {
    switch (status) {
        case 0:
            return 1;
        case 1:
            return 2;
        case 2:
            return 3;
        default:
            return 6;
    }
}

void ARScanTask::doResetARScan() {
    if (m_scanner) resetScanner(m_scanner);
}

void ARScanTask::doExecute() {
    auto* record = dynamic_cast<algorithm_result_arscan_st*>(result());
    if (record) record->clear();
    if (!m_scanner) {
        VQE_LOG(4, "ARScanTask: Error!!! No detector !!!!!");
        return;
    }
    if (!record) {
        VQE_LOG(4, "ARScanTask: Error!!! No result container !!!!!");
        return;
    }
    if (!m_data) {
        VQE_LOG(4, "ARScanTask: Image data is null!");
        return;
    }
    vision::ARScanPixelFormatType format;
    int32_t stride;
    if (m_pixelFormat == 0) {
        format = vision::ARSCAN_PIXEL_RGBA;
        stride = m_width * 4;
        m_bytesPerPixel = 4;
    } else if (m_pixelFormat == 4) {
        format = vision::ARSCAN_PIXEL_GRAY;
        stride = m_width;
        m_bytesPerPixel = 1;
    } else {
        VQE_LOG(4, "ARScanTask: only support gray!");
        return;
    }
    const vision::ARScanResult none{-1, -1, {}};
    const vision::ARScanResult scan = vision::callModule(
        &vision::ArScanApi::ARS_RunARScan, none, m_scanner, m_data, m_width, m_height, stride, format,
        m_shouldMirror ? vision::ARSCAN_ORIENT_MIRRORED : vision::ARSCAN_ORIENT_UP, 0, 0, m_width, m_height, false);
    if (scan.status == vision::ARSCAN_STATUS_RECOGNISED) {
        record->status[0] = scan.status;
        const char* name = vision::callModule(&vision::ArScanApi::ARS_GetName, static_cast<const char*>(nullptr),
                                              m_scanner, scan.target_index);
        // At most 99 bytes: the last byte stays the terminator.
        if (name) std::strncpy(record->names[0], name, algorithm_result_arscan_st::kNameSize - 1);
        const vision::ARScanTargetArea& a = scan.target_area;
        const vision::ARScanCorner corners[4] = {a.top_left, a.top_right, a.bottom_left, a.bottom_right};
        for (int k = 0; k < 4; ++k) record->corners[0][k] = {corners[k].x, corners[k].y};
        record->count = 1;
    } else {
        record->names[0][0] = '\0';
        record->count = 0;
    }
    VQS::NtfEvent<algorithm_result_arscan_st> event(*record, VQS::EVENT_QUEUE_LAYER_3);
    outsideNtfEvent(&event);
    for (int i = 0; i < record->count; ++i) {
        VRC::MessageCenter::postMessage(ARScanAlgorithm::kTargetMessage, 1,
                                        arScanStatus2UniformScanCode(record->status[i]), record->names[i]);
    }
}

ARScanAlgorithm::ARScanAlgorithm() {
    useBitAndSlots<algorithm_result_arscan_st>(45, m_type, m_results);
    VRC::MessageCenter::attachMsgReceiver(kSteerMessage, this);
    m_param = std::make_unique<algorithm_param_ar_scan>();
}

ARScanAlgorithm::~ARScanAlgorithm() {
    VRC::MessageCenter::detachMsgReceiver(kSteerMessage, this);
    releaseScanner();
}

int ARScanAlgorithm::registerAlgorithm() { return registerWrapper<ARScanAlgorithm>(45); }

int ARScanAlgorithm::getAdditionalResources(const char* const*& list) {
    list = kModelNames;
    return 2;
}

int ARScanAlgorithm::initWithDataBuffer(const char* serial, const char* vocabulary, int64_t serialSize,
                                        int64_t vocabularySize) {
    if (!serial || !vocabulary || serialSize <= 0 || vocabularySize <= 0) return kMissingData;
    releaseScanner();
    m_scanner = vision::callModule(&vision::ArScanApi::ARS_InitARScanFromBuffer, static_cast<void*>(nullptr), serial,
                                   serialSize, vocabulary, vocabularySize);
    return m_scanner ? 0 : -1;
}

int ARScanAlgorithm::init(ResourceFinder* finder) {
    if (m_scanner) return 0;
    m_finder = finder;
    long long serialSize = 0, vocSize = 0;
    std::unique_ptr<unsigned char[]> serial, voc;
    if (finder) {
        serial = readAll(finder->findResource(nullptr, kModelNames[0]), serialSize);
        voc = readAll(finder->findResource(nullptr, kModelNames[1]), vocSize);
    }
    const int code = initWithDataBuffer(reinterpret_cast<const char*>(serial.get()),
                                        reinterpret_cast<const char*>(voc.get()), serialSize, vocSize);
    if (code != 0) {
        VQE_LOG(6, "ARScanAlgorithm: set params failed! %d", code);
        m_scanner = nullptr;
        return -1;
    }
    return 0;
}

bool ARScanAlgorithm::initWithPath(const std::string& serialPath, const std::string& vocabularyPath) {
    long long serialSize = 0, vocSize = 0;
    std::unique_ptr<unsigned char[]> serial, voc;
    if (m_finder) {
        serial = readAll(m_finder->findResourceWithApath(serialPath.c_str()), serialSize);
        voc = readAll(m_finder->findResourceWithApath(vocabularyPath.c_str()), vocSize);
    }
    const int code = initWithDataBuffer(reinterpret_cast<const char*>(serial.get()),
                                        reinterpret_cast<const char*>(voc.get()), serialSize, vocSize);
    if (code != 0) {
        VQE_LOG(6, "ARScanAlgorithm: set params failed! %d", code);
        m_scanner = nullptr;
        return false;
    }
    return true;
}

void ARScanAlgorithm::parseParam(cJSON* json, algorithm_internal_param_st* param) {
    auto* scan = dynamic_cast<algorithm_param_ar_scan*>(param);
    if (!scan || !json) return;
    const cJSON* serial = cJSON_GetObjectItemCaseSensitive(json, "ARScanSerialModelName");
    if (cJSON_IsString(serial) && acceptableName(serial->valuestring))
        scan->serialModelPath = scan->relative2AbsPath(serial->valuestring);
    const cJSON* voc = cJSON_GetObjectItemCaseSensitive(json, "ARScanVocModelName");
    if (cJSON_IsString(voc) && acceptableName(voc->valuestring))
        scan->vocModelPath = scan->relative2AbsPath(voc->valuestring);
}

void ARScanAlgorithm::onParamChanged(const algorithm_internal_param_st* param) {
    const auto* scan = dynamic_cast<const algorithm_param_ar_scan*>(param);
    if (!scan) return;
    releaseScanner();
    if (scan->configPath.empty()) {
        init(m_finder);
    } else {
        initWithPath(scan->serialModelPath, scan->vocModelPath);
    }
}

int ARScanAlgorithm::releaseScanner() {
    if (!m_scanner) return 0;
    const int code = vision::callModule(&vision::ArScanApi::ARS_DestroyARScan, vision::kVisionNoModule, m_scanner);
    m_scanner = nullptr;
    return code;
}

void ARScanAlgorithm::release() { releaseScanner(); }

bool ARScanAlgorithm::Update(unsigned int msgId, long first, long, const char*) {
    if (msgId == static_cast<unsigned int>(kSteerMessage) && first == 1) m_reset.store(true);
    return false;
}

void ARScanAlgorithm::resetHandlerIfNeeded() {
    if (!m_reset.exchange(false)) return;
    if (m_scanner) resetScanner(m_scanner);
}

int ARScanAlgorithm::enableAlgorithm(VqeRequirement requirement) {
    VQE_LOG(4, "parseConfig enableAlgorithm");
    const int code = AlgorithmBase::enableAlgorithm(requirement);
    if (m_scanner && m_enabled.algorithmReq.none())
        resetScanner(m_scanner);
    return code;
}

AlgorithmTask* ARScanAlgorithm::generateTask(const uint8_t* data, int32_t width, int32_t height, int32_t rotation,
                                             VRC::CBundle& bundle, double timestamp, float scaleX, float scaleY) {
    if (!m_scanner) return nullptr;
    resetHandlerIfNeeded();
    auto* task = new ARScanTask(data, width, height, rotation, timestamp);
    task->setDetector(m_scanner);
    task->setXScale(scaleX);
    task->setYScale(scaleY);
    // The front camera's frames are mirrored.
    task->setShouldMirror(!bundle.GetBool("device_rotation_forward"));
    return task;
}

}  // namespace VQE
