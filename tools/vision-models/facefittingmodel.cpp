// Writes the synthetic face fitting models into a model folder:
//   DIR/facefitting/zv_facefitting1220_v2.0.model  (model type 1)
//   DIR/facefitting/zv_facefitting845_v2.1.model   (model type 0)
// No public face fitting model exists; these synthetic faces (an ellipsoidal
// cap with a nose, the 106-point landmark table, silhouette lines) let the
// face fitting node and the 3D mesh task run in the demo and in hostsim.
// usage: facefittingmodel DIR

#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "vision/modules/facefitting/testing/SyntheticFaceModel.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: facefittingmodel DIR\n");
        return 2;
    }
    namespace ft = vorpa::fitting::testing;
    const std::string dir = std::string(argv[1]) + "/facefitting";
    mkdir(argv[1], 0755);
    mkdir(dir.c_str(), 0755);
    const bool ok = ft::writeModelFile(ft::makeFaceModel(1), dir + "/zv_facefitting1220_v2.0.model") &&
                    ft::writeModelFile(ft::makeFaceModel(0), dir + "/zv_facefitting845_v2.1.model");
    if (!ok) {
        std::fprintf(stderr, "facefittingmodel: cannot write the models under %s\n", dir.c_str());
        return 1;
    }
    return 0;
}
