#pragma once
// Small pieces of arithmetic every user of the tracker needs the same way.

#include "plane_slam/api/TarnSlamApi.h"

// Whether a pose can be used: tracked (status 1), every translation component
// finite, and no farther than 100 units from the origin (the tracker drifts
// off to such distances when it has lost the scene).
bool tarnSlamPoseUsable(const TarnSLAM_Pose& pose);

// The column-major OpenGL projection of a pinhole camera with focal lengths
// fx, fy and principal point cx, cy in pixels of a width x height image,
// between the near and far planes.  Null out does nothing.
void tarnSlamPerspectiveFromIntrinsics(float fx, float fy, float cx, float cy, float width, float height,
                                       float nearPlane, float farPlane, float out[16]);
