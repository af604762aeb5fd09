#pragma once
// Decimal text of plain values, as package scripts and records print them:
// ints in decimal, bools as "1" or "0".

#include <string>

#include "render_core/util/string/StringUtil.h"

namespace VRC {

template <class T>
std::string ToString(const T& value);

template <>
inline std::string ToString<int>(const int& value) {
    return StringUtil::toString(value);
}

template <>
inline std::string ToString<bool>(const bool& value) {
    return value ? "1" : "0";
}

}  // namespace VRC
