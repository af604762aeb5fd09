#pragma once
// An object's position in the serialized files of one asset manager: the
// file's path index and the object's local id inside that file.  Ordered by
// file index first, so that all positions of one file form one range.

#include <cstdint>

namespace LustrinEngine {

struct SerializedObjectIdentifier {
    int32_t fileIndex = -1;
    int32_t localId = 0;

    SerializedObjectIdentifier() = default;
    SerializedObjectIdentifier(int32_t file, int32_t local) : fileIndex(file), localId(local) {}

    bool operator<(const SerializedObjectIdentifier& o) const {
        return fileIndex != o.fileIndex ? fileIndex < o.fileIndex : localId < o.localId;
    }
    bool operator==(const SerializedObjectIdentifier& o) const {
        return fileIndex == o.fileIndex && localId == o.localId;
    }
    bool operator!=(const SerializedObjectIdentifier& o) const { return !(*this == o); }
};

}  // namespace LustrinEngine
