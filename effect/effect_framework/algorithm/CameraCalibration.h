#pragma once
// The camera calibration table ("calib_cam_paras_v1.0.model"): per device
// model the intrinsics fx, fy, cx, cy and a camera/IMU time offset.  One
// reader serves every user of the table; each user keeps its own field of
// view formula and log lines.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct vrc_effect_device_st {
    std::string deviceStr;
    float intrinsic[4] = {0, 0, 0, 0};  // fx, fy, cx, cy
    float timestampD = 0.0f;
};

struct vrc_effect_devicesParam_st {
    int32_t deviceNum = 0;
    std::vector<vrc_effect_device_st> devices;
};

namespace VQE {

enum class CalibrationParse { Ok, BadJson, NoDeviceNum };

// Parses the table.  An entry is kept only with "deviceStr", at least four
// numbers in "intrinsic" and "timestampD"; shorter intrinsic lists are skipped.
CalibrationParse parseCameraCalibration(const char* text, size_t size, vrc_effect_devicesParam_st& out);

// The first entry whose device string equals `deviceName` ignoring letter case; null when none.
const vrc_effect_device_st* findCalibration(const vrc_effect_devicesParam_st& table, const std::string& deviceName);

}  // namespace VQE
