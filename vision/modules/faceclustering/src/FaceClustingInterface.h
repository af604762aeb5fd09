#pragma once
// C interface of the face clustering module (FaceClusting_).  Handles are
// opaque; every function answers a result code and never throws.  A null
// handle answers -1.  The list and map arguments are C++ objects of the
// caller: the names have C linkage, the calls stay C++.

#include <map>
#include <vector>

#include "vision/core/VorpaExport.h"

VORPA_EXPORT int FaceClusting_CreateHandler(void** handle);
// Kinds: 1 recognition threshold, 2 feature_dim (negative -> -1), 3
// dist_threshold, 4 link_type, 5 distance_type, 6/7 size factor floor/slope,
// 8/9 batch factor floor/slope, 10 batch_threshold, 11 batch_size, 12
// max_merge_rounds (1 ... 10, otherwise ignored).  Unknown kinds are ignored.
VORPA_EXPORT int FaceClusting_SetParamF(void* handle, int kind, float value);
VORPA_EXPORT int FaceClusting_DoClustering(void* handle, const float* features, int count,
                                           std::vector<std::vector<int>>& clusters);
VORPA_EXPORT int FaceClusting_DoClusteringBatch(void* handle, const float* features, int count,
                                                std::vector<std::vector<int>>& clusters);
VORPA_EXPORT int FaceClusting_DoIncrementallyClusting(void* handle, const float* features, int count,
                                                      const std::map<int, std::vector<int>>& clusters,
                                                      const float* new_features, int new_count,
                                                      std::map<int, std::vector<int>>& assignment);
VORPA_EXPORT int FaceClusting_SetModel(void* handle, const char* path);
VORPA_EXPORT int FaceClusting_SetModelFromBuf(void* handle, const char* data, int length);
VORPA_EXPORT int FaceClusting_DoRecognition(void* handle, const float* features, int count,
                                            std::vector<int>& identities);
VORPA_EXPORT int FaceClusting_ReleaseHandle(void* handle);
