#pragma once
// Template folders written by the music-video tests, and the example template.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace mv_test {

inline std::string exampleTemplate() {
    return std::string(CALV_SOURCE_DIR) + "/effect/Features/MusicVideo/tests/data/mv_template";
}

// A fresh folder under the system's temporary directory, removed with the object.
class ScratchFolder {
public:
    ScratchFolder() {
        static std::atomic<int> serial{0};
        m_path = (std::filesystem::temp_directory_path() /
                  ("calv_mv_" + std::to_string(::getpid()) + "_" + std::to_string(serial++)))
                     .string();
        std::filesystem::remove_all(m_path);
        std::filesystem::create_directories(m_path + "/tpl");
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // The template folder ("<scratch>/tpl").
    std::string dir() const { return m_path + "/tpl"; }
    void write(const std::string& name, const std::string& text) const {
        const std::filesystem::path p = std::filesystem::path(dir()) / name;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
    }
    // config.json and template.json (and preprocess.json when given).
    void writeTemplate(const std::string& templateJson, const std::string& preprocess = std::string()) const {
        write("config.json", R"({"version": "9.6.0", "effect": {"Link": []}})");
        write("template.json", templateJson);
        if (!preprocess.empty()) write("preprocess.json", preprocess);
    }

private:
    std::string m_path;
};

}  // namespace mv_test
