#pragma once
// Helpers for the script host tests: scratch package folders and the fixture folder.

#include <filesystem>
#include <fstream>
#include <string>

namespace calv_lua_test {

// A fresh folder under the test output directory.
inline std::filesystem::path scratchDir(const std::string& name) {
    std::filesystem::path dir = std::filesystem::path(CALV_TEST_OUTPUT_DIR) / "lua" / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

inline void writeFile(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

inline std::string fixtureDir() { return std::string(CALV_SOURCE_DIR) + "/effect/effect_framework/luasystem/tests/data/"; }

}  // namespace calv_lua_test
