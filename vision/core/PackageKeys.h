#pragma once
// The package key of every vision module, one row per module and network
// ("hand.detect", "skeleton", ...).  The rows come from the key file the
// library was built with; a host or a test may replace or add a row.  Keys
// are secrets: nothing here logs them.

#include <string>
#include <utility>
#include <vector>

namespace vorpa {
namespace package {

constexpr size_t PACKAGE_KEY_LENGTH = 48;

// The row's key, or an empty text for an unknown row.
std::string packageKey(const std::string& name);

// Replaces (or adds) a row; 0, or -1 when the name is empty or the key is not
// 48 characters.  Thread-safe.
int setPackageKey(const std::string& name, const std::string& key);

// Names of every row, in table order (built-in rows first).
std::vector<std::string> packageKeyNames();

}  // namespace package
}  // namespace vorpa
