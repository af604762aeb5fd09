#include "nn_interface/NNInterfaceImpl/src/NetworkFactory.h"

#include "nn_interface/NNInterfaceImpl/src/VexoNNLog.h"

namespace VEXONN {

const std::map<int32_t, std::string>& NetworkFactory::DisplayNames() {
    static const std::map<int32_t, std::string> names = {
        {0, "CPU"}, {1, "GPU"}, {2, "DSP"}, {3, "NPU"}, {4, "Auto"},  {5, "METAL"},
        {6, "GPU"}, {7, "GPU"}, {8, "GPU"}, {9, "CUDA"}, {10, "CoreML"},
    };
    return names;
}

namespace {

std::map<int32_t, NetworkFactory::Maker>& overrides() {
    static std::map<int32_t, NetworkFactory::Maker> makers;
    return makers;
}

}  // namespace

void NetworkFactory::OverrideForTesting(int32_t type, Maker maker) {
    if (maker)
        overrides()[type] = std::move(maker);
    else
        overrides().erase(type);
}

std::shared_ptr<NetworkInterface> NetworkFactory::CreateNetwork(const VexoNNInternalConfig& config) {
    const int32_t type = config.forwardType;
    const auto& names = DisplayNames();
    const auto it = names.find(type);
    VexoNNLog(0, VEXONN_TAG, "Run VexoNN with %s forward type.",
              it == names.end() ? "NotSupportedForwardType" : it->second.c_str());
    const auto forced = overrides().find(type);
    if (forced != overrides().end()) return forced->second();
    switch (type) {
        case FORWARD_CPU:
        case FORWARD_METAL:
            return CreateQirNetwork();
        case FORWARD_NPU:
        case FORWARD_GPU_6:
            return CreateOqtNetwork();
        case FORWARD_COREML:
            return CreateCoreMLNetwork();
        default:
            VexoNNLog(1, VEXONN_TAG, "Invalid forward type %d", type);
            return nullptr;
    }
}

std::shared_ptr<NetworkInterface> CreateOqtNetwork() { return nullptr; }

}  // namespace VEXONN
