#pragma once
// The face model files the scripted face module accepts, written into a
// model folder as the engine looks them up.

#include <sys/stat.h>

#include <fstream>
#include <string>

namespace face_test {

inline void writeFaceModels(const std::string& folder) {
    ::mkdir((folder + "/zvfacemodel").c_str(), 0755);
    std::ofstream(folder + "/zvfacemodel/zv_face_v10.0.model") << "base";
    std::ofstream(folder + "/zvfacemodel/zv_face_extra_v13.0.model") << "extra";
}

}  // namespace face_test
