#include "vision/modules/face/src/ModelFactory.h"

#include "vision/core/Aes.h"

namespace vorpa {
namespace face2 {

const std::string& ModelConfig::Net() {
    if (embedded != 0 && !decoded) {
        net = NetDecode(net, key);
        decoded = true;
    }
    return net;
}

void ModelFactory::BuildConfig(ModelConfig& config, const std::string& name, const std::vector<std::string>& outputs,
                               int input_bits, int mean, const std::vector<std::string>& inputs, int embedded) {
    config.name = name;
    config.output_names = outputs;
    config.input_bits = input_bits;
    config.mean = mean;
    config.input_names = inputs;
    config.embedded = embedded;
}

ModelConfig ModelFactory::GetModelConfig(ModelType type) {
    const std::vector<std::string> base = {"fc_landmark_s1", "prob", "fc_pitch", "fc_yaw"};
    struct Row {
        const char* name;
        std::vector<std::string> outputs;
        int bits;
    };
    Row row{nullptr, {}, 0};
    switch (type) {
        case 0: row = {"base120", base, 16}; break;
        // Size 160 runs on networks of our own packages.
        case 1: row = {"base160", base, 16}; break;
        case 6: row = {"iris", {"pred_landmark"}, 16}; break;
        case 8: row = {"eyecls", {"prob"}, 8}; break;
        case 9: row = {"pout", {"prob"}, 8}; break;
        case 11: row = {"base120det", base, 16}; break;
        case 12: row = {"base160det", base, 16}; break;
        case 13: row = {"detect", {}, 8}; break;
        case 14: row = {"extra", {"fc", "prob", "prob2"}, 16}; break;
        case 15: row = {"partface", base, 16}; break;
        case 16: row = {"image", {}, 16}; break;
        case 17: row = {"slowimage", {}, 16}; break;
        case 18: row = {"fastextra", {"fc", "prob"}, 16}; break;
        default: return ModelConfig();
    }
    ModelConfig config;
    BuildConfig(config, row.name, row.outputs, row.bits, 128, {"data"}, 0);
    return config;
}

ModelType ModelFactory::PartModelType(PartType kind) {
    static const int types[] = {2, 3, 4, 5, 6, 7, 14, 18};
    return kind >= 0 && kind < 8 ? types[kind] : -1;
}

int ModelFactory::PartPoints(PartType kind) {
    static const int points[] = {22, 22, 13, 13, 20, 64, 240, 240};
    return kind >= 0 && kind < 8 ? points[kind] : 0;
}

ModelConfig ModelFactory::GetPartConfig(PartType kind) { return GetModelConfig(PartModelType(kind)); }

ModelConfig ModelFactory::GetActionConfig(ActionType kind) {
    if (kind == 0) return GetModelConfig(8);
    if (kind == 1) return GetModelConfig(9);
    return ModelConfig();
}

namespace align {
namespace SkipLayers {

const std::vector<std::string> fastextra_skip_layers = {
    "crop_1", "topdown0_proj.0", "up0", "crop_2", "elt1", "topdown1_proj.0", "up1", "crop_3", "elt2",
    "topdown2_proj.0", "up2", "crop_4", "elt3", "classifier_1", "up3_1", "up4_1", "prob"};

const std::vector<std::string> extra_skip_layers = [] {
    std::vector<std::string> all = fastextra_skip_layers;
    const std::vector<std::string> face = {
        "topdown0_proj_facemask.0", "up0_facemask", "2005_2006", "top0_shuffle.conv1.0", "top0_shuffle.conv2.0",
        "top0_shuffle.conv3.0", "top0_shuffle.concate", "top0_shuffle.shuffle_channels", "elt4",
        "topdown1_proj_facemask.0", "up1_facemask", "2067_2068", "top1_shuffle.conv1.0", "top1_shuffle.conv2.0",
        "top1_shuffle.conv3.0", "top1_shuffle.concate", "top1_shuffle.shuffle_channels", "elt5",
        "topdown2_proj_facemask.0", "up2_facemask", "top2_shuffle.dw.0", "top2_shuffle.pw.0", "top2_shuffle.elt",
        "elt6", "classifier_facemask", "up3_facemask", "up4_facemask", "prob2"};
    all.insert(all.end(), face.begin(), face.end());
    return all;
}();

}  // namespace SkipLayers
}  // namespace align

}  // namespace face2
}  // namespace vorpa
