#pragma once
// The plane-tracking SLAM tracker versions and the configuration texts of
// "slamVersion" that select them.  Callers decide what an unknown text means.

#include <string>

namespace VQE {

enum TarnSLAM_Version : int {
    TARN_SLAM_DEBUG = 0,
    TARN_SLAM_HORIZONTAL_PLANE = 2,
    TARN_SLAM_REGION = 3,
    TARN_SLAM_VISUAL_ODOMETRY = 4,
    TARN_SLAM_VERTICAL_PLANE = 5,
    TARN_SLAM_GENERAL_PLANE = 6,
    TARN_SLAM_CIRCLE = 7,
    TARN_SLAM_VISUAL_ODOMETRY_PLUS = 8,
};

// The version a "slamVersion" text names (its number or its name); false for
// any other text.
inline bool tarnSlamVersionOfText(const std::string& text, TarnSLAM_Version& out) {
    static const struct {
        const char* number;
        const char* name;
        TarnSLAM_Version version;
    } kTable[] = {
        {"0.0", "Debug", TARN_SLAM_DEBUG},
        {"1.1.0", "HorizontalPlaneTracking", TARN_SLAM_HORIZONTAL_PLANE},
        {"1.1", "RegionTracking", TARN_SLAM_REGION},
        {"1.8", "VisualOdometry", TARN_SLAM_VISUAL_ODOMETRY},
        {"1.2", "VerticalPlaneTracking", TARN_SLAM_VERTICAL_PLANE},
        {"1.3", "GeneralPlaneTracking", TARN_SLAM_GENERAL_PLANE},
        {"0.3", "CircleTracking", TARN_SLAM_CIRCLE},
        {"2.1", "VisualOdometryPlusPlus", TARN_SLAM_VISUAL_ODOMETRY_PLUS},
    };
    for (const auto& row : kTable) {
        if (text == row.number || text == row.name) {
            out = row.version;
            return true;
        }
    }
    return false;
}

}  // namespace VQE
