#pragma once
// One candidate configuration of the HDR-net node: model, model variant and
// detection interval, with the priority that decides whether it replaces
// the current one and the flag that asks for the node parameters to be
// rewritten.

#include <string>

struct cJSON;
struct vqe_hdrnet_detect_ext_param_st;

namespace VQE {

class HdrPreConfig {
public:
    HdrPreConfig() { defaultInit(); }
    explicit HdrPreConfig(const vqe_hdrnet_detect_ext_param_st& param);
    // A package may place its own model beside its files: "sticker_dir"
    // followed by "model_name" becomes the model path. The caller confines it.
    explicit HdrPreConfig(const cJSON* json);

    void defaultInit();
    // A usable HDR-net model names "zv_hdrnet".
    bool checkValid() const;
    // Takes other over when it is valid and of at least this priority.
    bool updateIfHighPriority(const HdrPreConfig& other);

    int model_type = 2;
    int detect_interval = 6;
    std::string model_name;
    bool use_external_model = false;
    int priority = 0;
    bool dirty = true;
};

}  // namespace VQE
