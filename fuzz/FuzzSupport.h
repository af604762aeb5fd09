#pragma once
// What every harness shares: the engine's log silenced (a line per refused
// input would drown the fuzzer's own output and slow it down), and a private
// scratch folder for readers that take a path: the input is written to a file
// there and the reader is pointed at it.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "foundation/log/VQELog.h"

namespace calv_fuzz {

// Above every log level: set when the harness is loaded.
inline const bool kLogSilenced = (VQEBasic::VQELog::GetSingleton()->setLevel(100), true);

// The folder, created once per process (ends with "/").
inline const std::string& scratchFolder() {
    static const std::string folder = [] {
        const char* base = std::getenv("TMPDIR");
        std::string templ = std::string(base && *base ? base : "/tmp") + "/calv_fuzz_XXXXXX";
        if (!mkdtemp(templ.data())) std::abort();
        return templ + "/";
    }();
    // Removed when the process ends normally.
    static const struct Remover {
        ~Remover() {
            std::error_code ec;
            std::filesystem::remove_all(folder, ec);
        }
    } remover;
    (void)remover;
    return folder;
}

// Writes the input to `name` in the scratch folder and returns its path.
inline std::string writeInput(const std::string& name, const uint8_t* data, size_t size) {
    const std::string path = scratchFolder() + name;
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return path;
}

}  // namespace calv_fuzz
