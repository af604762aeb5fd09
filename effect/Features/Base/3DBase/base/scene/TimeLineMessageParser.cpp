#include "effect/Features/Base/3DBase/base/scene/TimeLineMessageParser.h"

#include <cjson/cJSON.h>

#include "render_core/util/json/JsonUtil.h"

namespace VQE {

bool TimeLineMessageParser::parseMessage(const cJSON* node, vqe_timeline_message_protocol_st& protocol) {
    if (!node) return true;
    for (const cJSON* child = node->child; child; child = child->next) {
        vqe_timeline_message_cell_st cell;
        if (!parseMessageCell(child, cell)) return false;
        protocol.cells.push_back(std::move(cell));
    }
    return true;
}

bool TimeLineMessageParser::parseMessageCell(const cJSON* node, vqe_timeline_message_cell_st& cell) {
    if (!node) return false;
    if (!VRC::JsonUtil::getStringObject(node, "key", cell.key)) return false;
    int value = 0;
    if (!VRC::JsonUtil::getIntObject(node, "role", value)) return false;
    cell.role = value;
    if (VRC::JsonUtil::getIntObject(node, "action", value)) cell.action = value;
    if (VRC::JsonUtil::getIntObject(node, "operation", value)) cell.operation = value;
    return true;
}

}  // namespace VQE
