#include "effect/Features/Base/2DBase/StickerUtil/Parse/ParsePointUtil.h"

#include "effect/Features/Base/2DBase/StickerUtil/Parse/Sticker2DRecords.h"
#include "render_core/util/json/JsonUtil.h"

namespace VQE {

bool ParsePointUtil::parsePoint(const cJSON* node, vqe_detect_point_st& point) {
    point.clear();
    int index = 0;
    if (!VRC::JsonUtil::getIntObject(node, "index", index)) return true;
    point.index = index;
    if (!VRC::JsonUtil::getFloatObject(node, "x", point.x)) return true;
    VRC::JsonUtil::getFloatObject(node, "y", point.y);
    return true;
}

}  // namespace VQE
