#pragma once
// The configuration texts ("slamVersion") that select a tracker version: its
// number or its name.  Callers decide what an unknown text means.

#include <string>

#include "plane_slam/api/TarnSlamApi.h"

// The version a text names; false (out untouched) for any other text.
inline bool tarnSlamVersionOfText(const std::string& text, TarnSLAM_Version& out) {
    static const struct {
        const char* number;
        const char* name;
        TarnSLAM_Version version;
    } kTable[] = {
        {"0.0", "Debug", TARN_SLAM_VERSION_DEBUG},
        {"1.1.0", "HorizontalPlaneTracking", TARN_SLAM_VERSION_HORIZONTAL_PLANE},
        {"1.1", "RegionTracking", TARN_SLAM_VERSION_REGION},
        {"1.8", "VisualOdometry", TARN_SLAM_VERSION_VISUAL_ODOMETRY},
        {"1.2", "VerticalPlaneTracking", TARN_SLAM_VERSION_VERTICAL_PLANE},
        {"1.3", "GeneralPlaneTracking", TARN_SLAM_VERSION_GENERAL_PLANE},
        {"0.3", "CircleTracking", TARN_SLAM_VERSION_CIRCLE},
        {"2.1", "VisualOdometryPlusPlus", TARN_SLAM_VERSION_VISUAL_ODOMETRY_PLUS},
    };
    for (const auto& row : kTable) {
        if (text == row.number || text == row.name) {
            out = row.version;
            return true;
        }
    }
    return false;
}
