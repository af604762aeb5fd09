#include "vision/modules/foot/src/FootDetector.h"

#include <cstdlib>
#include <map>

#include "vision/core/ModelPackage.h"
#include "vision/core/PackageKeys.h"
#include "vision/core/VisionCommon.h"
#include "vision/modules/foot/src/FootGlobalResMgr.h"

namespace vorpa {
namespace module {
namespace foot {

int FootDetector::Init() {
    return DetectorTorch::Init({16, 32, 64}, {8, 16, 32}, {8, 16, 32},
                               {{1.0f, 1.414f}, {1.0f, 1.414f}, {1.0f, 1.4142f, 1.732f, 2.236f}},
                               {{1.0f}, {0.5f, 1.0f, 2.0f}, {0.333f, 0.5f, 1.0f, 2.0f, 3.0f}}, 1000, 300, 0.35f,
                               0.6f, 16, private_utils::ssd::kMaxSide, 0.5f);
}

int FootDetector::LoadModelFromBuff(FootModelType, const unsigned char* data, int size) {
    if (Init() != 0) return VORPA_ERR_MODEL_LOAD;
    FootGlobalResMgr* res = FootGlobalResMgr::GetInstance();
    if (!res) return VORPA_ERR_MODEL_LOAD;
    const Parameter param = res->params[1];
    if (SetMaxSideLen(param.input_width) != 0) return VORPA_ERR_MODEL_LOAD;
    if (!data || size <= 0) return VORPA_ERR_MODEL_LOAD;
    package::ModelPackage pack(package::packageKey("foot"));
    if (pack.InitFromBuf(reinterpret_cast<const char*>(data), size) != 0) return VORPA_ERR_MODEL_LOAD;
    std::map<std::string, std::string> entry;
    if (pack.Extract("detector", entry) != 0 || !entry.count("config") || !entry.count("weight")) {
        return VORPA_ERR_MODEL_LOAD;
    }
    std::vector<std::string> boxes{"regression_headers.0.3", "regression_headers.1.3", "regression_headers.2.3"};
    std::vector<std::string> scores{"classification_headers.0.3", "classification_headers.1.3",
                                    "classification_headers.2.3"};
    const std::string& weight = entry["weight"];
    if (InitModel(entry["config"], weight.data(), static_cast<int>(weight.size()), boxes, scores) != 0) {
        return VORPA_ERR_MODEL_LOAD;
    }
    return VORPA_OK;
}

int FootDetector::LoadModel(FootModelType type, const char* path) {
    unsigned char* data = nullptr;
    int len = 0;
    if (!path || ReadFileToBuf(path, &data, len) != 0) return VORPA_ERR_MODEL_LOAD;
    const int rc = LoadModelFromBuff(type, data, len);
    std::free(data);
    return rc == 0 ? VORPA_OK : VORPA_ERR_MODEL_LOAD;
}

}  // namespace foot
}  // namespace module
}  // namespace vorpa
