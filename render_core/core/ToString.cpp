#include "render_core/core/ToString.h"

#include "render_core/util/string/StringUtil.h"

namespace VRC {

std::string ToString(uint64_t value) {
    const unsigned long long wide = value;
    return StringUtil::toString(wide);
}

}  // namespace VRC
