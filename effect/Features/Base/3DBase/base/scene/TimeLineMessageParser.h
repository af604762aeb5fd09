#pragma once
// The message protocol of a part: which keys it sends (and on which trigger)
// and which it receives (and what it then does), read from a JSON array or
// object of cells.

#include <cstdint>
#include <string>
#include <vector>

struct cJSON;

namespace VQE {

struct vqe_timeline_message_cell_st {
    std::string key;
    int32_t role = 1;       // bit 0: the owner sends the key; bit 1: it receives it
    int32_t operation = 0;  // sender: the trigger on which the key is pushed
    int32_t action = 0;     // receiver: what the owner does when the key arrives
};

struct vqe_timeline_message_protocol_st {
    std::vector<vqe_timeline_message_cell_st> cells;
};

class TimeLineMessageParser {
public:
    // Appends one cell per child of `node` in order.  True for a null node or
    // a node without children; the first cell that fails ends the parse with
    // false (the cells before it stay, the failing one is not added).
    static bool parseMessage(const cJSON* node, vqe_timeline_message_protocol_st& protocol);
    // "key" (string) and "role" (number) are required; "action" and
    // "operation" keep their defaults when missing.
    static bool parseMessageCell(const cJSON* node, vqe_timeline_message_cell_st& cell);
};

}  // namespace VQE
