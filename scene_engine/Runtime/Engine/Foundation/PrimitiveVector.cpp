#include "scene_engine/Runtime/Engine/Foundation/PrimitiveVector.h"

#include "foundation/log/LELogSystem.h"

namespace LustrinEngine {
namespace pv_detail {

void logBadIndex(const char* what, int index, int size) {
    LE_LOGE("%s::get index %d out of range [0, %d)", what, index, size);
}

}  // namespace pv_detail
}  // namespace LustrinEngine
