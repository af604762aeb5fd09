// vpack: writes a vision model package from a description file (models with
// their config and weight files, settings) for one row of the package key
// table.  Exits non-zero on any failure.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "tools/vpack/PackageWriter.h"
#include "vision/core/PackageKeys.h"

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: vpack --desc <description> --key <key row> --out <package> [--seed <n>]\n"
                 "       vpack --list-keys\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string desc, row, out;
    bool seeded = false;
    unsigned long seed = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--list-keys") {
            for (const std::string& name : vorpa::package::packageKeyNames()) std::printf("%s\n", name.c_str());
            return 0;
        } else if (arg == "--desc" && hasValue) {
            desc = argv[++i];
        } else if (arg == "--key" && hasValue) {
            row = argv[++i];
        } else if (arg == "--out" && hasValue) {
            out = argv[++i];
        } else if (arg == "--seed" && hasValue) {
            seeded = true;
            seed = std::strtoul(argv[++i], nullptr, 10);
        } else {
            return usage();
        }
    }
    if (desc.empty() || row.empty() || out.empty()) return usage();

    vpack::PackageSpec spec;
    std::string error;
    if (!vpack::readDescription(desc, spec, &error)) {
        std::fprintf(stderr, "vpack: %s\n", error.c_str());
        return 1;
    }
    spec.seeded = seeded;
    spec.seed = static_cast<uint32_t>(seed);
    std::string bytes;
    if (!vpack::writePackageForRow(spec, row, bytes, &error)) {
        std::fprintf(stderr, "vpack: %s\n", error.c_str());
        return 1;
    }
    std::ofstream file(out, std::ios::binary | std::ios::trunc);
    if (!file.write(bytes.data(), static_cast<std::streamsize>(bytes.size())) || !file.flush()) {
        std::fprintf(stderr, "vpack: cannot write %s\n", out.c_str());
        return 1;
    }
    std::printf("vpack: %s: %zu model(s), %zu bytes\n", out.c_str(), spec.models.size(), bytes.size());
    return 0;
}
