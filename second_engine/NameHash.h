#pragma once
// Hash of a VRC::Name for unordered containers: names compare by id, so the id
// is the hash.

#include <cstddef>

#include "render_core/core/Name.h"

namespace QuorEngine {

struct NameHash {
    size_t operator()(const VRC::Name& name) const { return name.getID(); }
};

}  // namespace QuorEngine
