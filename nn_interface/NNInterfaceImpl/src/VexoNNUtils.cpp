#include "nn_interface/NNInterfaceImpl/src/VexoNNUtils.h"

#include "nn_interface/NNInterfaceImpl/src/VexoNNConfig.h"

namespace VEXONN {

SystemSetting gSystemSettings;

std::string VexoNNUtils::GetVersion() { return "2.10.52"; }

int VexoNNUtils::GetDeviceInfo(const std::string&, std::vector<std::string>&) { return 12; }

void VexoNNUtils::VexoNNSystemSettings(const SystemSetting& settings) { gSystemSettings = settings; }

std::string GetVersion() {
    return "2.10.52 // Warning:GetVersion() is deprecated and will be removed in next version. Please use "
           "VexoNNUtils::GetVersion()";
}

int DataTypeWidth(int32_t type) {
    static const int kWidths[] = {1, 1, 2, 2, 4, 2, 8};
    return (type >= 0 && type <= 6) ? kWidths[type] : 0;
}

}  // namespace VEXONN
