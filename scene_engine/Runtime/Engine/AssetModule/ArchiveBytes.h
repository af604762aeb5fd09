#pragma once
// The whole content of a reader, from its start, for the image decoders.

#include <cstdint>
#include <vector>

#include "foundation/Files/Archive.h"

namespace LustrinEngine {

// False (bytes empty) when the reader is missing, empty or cannot be read.
inline bool readArchiveBytes(Archive* reader, std::vector<uint8_t>& bytes) {
    bytes.clear();
    if (!reader) return false;
    const int64_t size = reader->Size();
    if (size <= 0 || !reader->Seek(0)) return false;
    bytes.resize(size_t(size));
    if (!reader->Serialize(bytes.data(), size)) {
        bytes.clear();
        return false;
    }
    return true;
}

}  // namespace LustrinEngine
