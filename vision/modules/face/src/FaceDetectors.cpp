#include "vision/modules/face/src/FaceDetectors.h"

#include <map>
#include <string>

#include "vision/core/ModelPackage.h"
#include "vision/core/VisionCommon.h"
#include "vision/modules/face/src/ModelFactory.h"

namespace vorpa {
namespace face2 {
namespace detect {

namespace {

using private_utils::ssd::Detector;

struct Setup {
    int kind;
    const char* fail_log;
    std::vector<int> base_sizes;
    std::vector<std::vector<float>> scales;
    float ratio;
    int top_n;
    int max_kept;
};

int InitDetector(Detector& d, const Setup& s, package::ModelPackage& package) {
    const ModelConfig config = ModelFactory::GetModelConfig(s.kind);
    const std::vector<std::vector<float>> ratios(3, std::vector<float>{s.ratio});
    const int rc = d.Init(s.base_sizes, {4, 16, 32}, {8, 16, 32}, s.scales, ratios, s.top_n, s.max_kept, 0.3f, 0.6f,
                          config.input_bits, private_utils::ssd::kMinSide);
    if (rc != 0) return rc;
    std::map<std::string, std::string> entry;
    if (package.Extract(config.name, entry) != 0) {
        VorpaLog("%s", s.fail_log);
        return -1;
    }
    const auto cfg = entry.find("config");
    const auto weight = entry.find("weight");
    if (cfg == entry.end() || weight == entry.end()) {
        VorpaLog("Model your provide not contain config or weight\n");
        return VORPA_ERR_MODEL_LOAD;
    }
    std::vector<std::string> boxes = {"rpn_bbox_pred/8s", "rpn_bbox_pred/16s", "rpn_bbox_pred/32s"};
    std::vector<std::string> scores = {"rpn_cls_score/8s", "rpn_cls_score/16s", "rpn_cls_score/32s"};
    return d.InitModel(cfg->second, weight->second.data(), static_cast<int>(weight->second.size()), boxes, scores);
}

}  // namespace

int FaceDetector::Init(package::ModelPackage& package) {
    return InitDetector(*this,
                        {13, "Extract model name: detect fail\n", {16, 32, 64},
                         {{1.0f, 1.4142f}, {1.0f, 1.4142f}, {1.0f, 1.4142f, 2.0f}}, 1.3f, 1000, 200},
                        package);
}

int ImageFaceDetector::Init(package::ModelPackage& package) {
    return InitDetector(*this,
                        {16, "Extract model name: imagedetect fail.\n", {12, 24, 48},
                         {{1.4142f, 2.0f}, {1.4142f, 2.0f}, {1.4142f, 2.0f, 2.8284f}}, 1.2f, 1000, 100},
                        package);
}

int SlowImageFaceDetector::Init(package::ModelPackage& package) {
    return InitDetector(*this,
                        {17, "Extract model name: slowimage fail\n", {8, 16, 64},
                         {{1.4142f, 2.0f}, {1.4142f, 2.0f, 2.8284f}, {1.0f, 1.4142f, 2.0f, 2.8284f}}, 1.2f, 1500, 200},
                        package);
}

}  // namespace detect
}  // namespace face2
}  // namespace vorpa
