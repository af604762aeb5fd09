#pragma once
// Version texts, device information and the process-wide default folders.
#include <string>
#include <vector>

namespace VEXONN {

struct SystemSetting {
    std::string firstPath;   // replaces an empty or "." oclPath
    std::string secondPath;  // replaces an empty or "." auxPath
};

// Set before engines are initialised; both texts empty at start.
extern SystemSetting gSystemSettings;

class VexoNNUtils {
public:
    static std::string GetVersion();
    // No device information is available: fills nothing, returns 12.
    static int GetDeviceInfo(const std::string& key, std::vector<std::string>& info);
    static void VexoNNSystemSettings(const SystemSetting& settings);
};

// Deprecated form of VexoNNUtils::GetVersion, with a warning in the text.
std::string GetVersion();

}  // namespace VEXONN
