// facemean: writes the face package's "mean" entry from a mean-face file, so
// the model folder tool can pack it with vpack like any other model.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tools/vision-models/support/MeanFaceEntry.h"

int main(int argc, char** argv) {
    if (argc != 5 || std::string(argv[1]) != "--mean" || std::string(argv[3]) != "--out") {
        std::fprintf(stderr, "usage: facemean --mean face_mean.json --out mean.bin\n");
        return 2;
    }
    std::vector<float> mean;
    std::string error;
    if (!visionmodels::ReadMeanFace(argv[2], mean, error)) {
        std::fprintf(stderr, "facemean: %s\n", error.c_str());
        return 1;
    }
    const std::string bytes = visionmodels::MeanFaceEntry(mean);
    std::ofstream out(argv[4], std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) {
        std::fprintf(stderr, "facemean: cannot write %s\n", argv[4]);
        return 1;
    }
    return 0;
}
