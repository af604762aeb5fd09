#include "render_core/core/Name.h"

#include <cctype>

namespace VRC {

uint32_t Name::hash(const std::string& text) {
    uint32_t id = 0;
    for (unsigned char c : text) {
        id = id * 65599u + static_cast<uint8_t>(std::tolower(c));
    }
    return id;
}

void Name::calculateNameID() { m_id = hash(m_name); }

}  // namespace VRC
