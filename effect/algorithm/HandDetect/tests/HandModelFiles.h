#pragma once
// The hand model files the scripted hand module accepts, written into a
// model folder as the engine looks them up; each file holds its kind's name.

#include <sys/stat.h>

#include <fstream>
#include <string>

namespace hand_test {

inline void writeHandModels(const std::string& folder) {
    static const char* const kModels[] = {"det", "box_reg", "gesture", "kp", "seg", "kp3d", "lr", "ring"};
    static const char* const kVersions[] = {"v11.0", "v12.0", "v11.0", "v6.0", "v2.0", "v2.0", "v3.0", "v1.0"};
    ::mkdir((folder + "/handmodel").c_str(), 0755);
    for (int k = 0; k < 8; ++k)
        std::ofstream(folder + "/handmodel/zv_hand_" + kModels[k] + "_" + kVersions[k] + ".model") << kModels[k];
}

}  // namespace hand_test
