#pragma once

namespace VQE {
// The engine version packages and platform configurations are checked against.
constexpr const char kEngineVersion[] = "9.6.0";
}  // namespace VQE
