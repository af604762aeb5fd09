#pragma once
// Test support: a fresh folder under the system temp folder, removed with
// everything in it when the object goes.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace calv_test {

class TempFolder {
public:
    explicit TempFolder(const std::string& tag) {
        std::string pattern = (std::filesystem::temp_directory_path() / ("calv_" + tag + "_XXXXXX")).string();
        char* made = mkdtemp(pattern.data());
        m_path = made ? std::filesystem::canonical(made).string() : std::string();
    }
    ~TempFolder() {
        std::error_code ignored;
        if (!m_path.empty()) std::filesystem::remove_all(m_path, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return m_path; }
    // Writes a file below the folder (making its folders) and answers its path.
    std::string write(const std::string& relative, const std::string& text) const {
        std::filesystem::path file = std::filesystem::path(m_path) / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
        return file.string();
    }

private:
    std::string m_path;
};

}  // namespace calv_test
