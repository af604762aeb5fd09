#pragma once
// Reader of a reshape package's "config.json": the reshape type, the
// resource of that type (joined to the package folder, which it may not
// leave) and a version that is only kept.

#include <string>

#include "effect/base/ProtocolParams.h"

namespace VQE {

struct vqe_filter_face_reshape_st : vqe_base_filter_st {
    static constexpr const char* FILTER_NAME = "FaceReshape";

    vqe_filter_face_reshape_st() { filterType = FILTER_NAME; }
    void clear() {
        type.clear();
        path.clear();
        version.clear();
        resourceDir.clear();
    }

    std::string type;
    std::string path;
    std::string version;
};

class FaceReshapeParser {
public:
    static constexpr const char* CONFIG_FILE = "config.json";

    // True when the folder's config names all three strings; the record's
    // path is then the joined resource path.
    bool parseConifig(const std::string& folder, vqe_filter_face_reshape_st* record);
};

}  // namespace VQE
