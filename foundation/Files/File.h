#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace LustrinEngine {

// The result of a whole-file read.  data holds size bytes plus one zero byte
// (so text can be used as a C string); it is null when nothing was read.
struct File {
    std::string path;
    std::string name;
    std::unique_ptr<uint8_t[]> data;
    int64_t size = 0;
};

}  // namespace LustrinEngine
