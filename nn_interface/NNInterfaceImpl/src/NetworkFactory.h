#pragma once
// The one place that picks a back end by forward type.
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "nn_interface/NNInterfaceImpl/src/NetworkInterface.h"

namespace VEXONN {

class NetworkFactory {
public:
    // Display name of every forward type of the table.
    static const std::map<int32_t, std::string>& DisplayNames();
    // Empty for a forward type without a back end on this platform.
    static std::shared_ptr<NetworkInterface> CreateNetwork(const VexoNNInternalConfig& config);

    // Test hook: while set, back ends of `type` come from `maker` (after the
    // display-name line).  An empty maker removes the override.
    using Maker = std::function<std::shared_ptr<NetworkInterface>()>;
    static void OverrideForTesting(int32_t type, Maker maker);
};

// The CPU (and Metal-text) back end over the inference engine's run object.
std::shared_ptr<NetworkInterface> CreateQirNetwork();
// NPU back end: none on this platform.
std::shared_ptr<NetworkInterface> CreateOqtNetwork();
// CoreML back end over the platform's model framework (CoreML/CoreMLNetwork.cpp).
std::shared_ptr<NetworkInterface> CreateCoreMLNetwork();

}  // namespace VEXONN
