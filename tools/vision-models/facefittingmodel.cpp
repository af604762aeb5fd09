// Writes the synthetic face fitting models into a model folder:
//   DIR/facefitting/zv_facefitting1220_v2.0.model  (model type 1)
//   DIR/facefitting/zv_facefitting845_v2.1.model   (model type 0)
//   DIR/head3d/zv_head3d_obj_v2.0.model            (head shape model)
//   DIR/head3d/zv_head3d_fitting_obj_v1.0.model    (head fitting model)
// No public face or head fitting model exists; these synthetic faces (an
// ellipsoidal cap with a nose, the 106-point landmark table, silhouette
// lines) and the synthetic ellipsoidal head let the face and head fitting
// nodes and the 3D mesh task run in the demo and in hostsim.
// usage: facefittingmodel DIR

#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "vision/modules/facefitting/testing/SyntheticFaceModel.h"
#include "vision/modules/head3d/testing/SyntheticHeadModel.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: facefittingmodel DIR\n");
        return 2;
    }
    namespace ft = vorpa::fitting::testing;
    namespace ht = vorpa::module::head3d::testing;
    const std::string dir = std::string(argv[1]) + "/facefitting";
    const std::string headDir = std::string(argv[1]) + "/head3d";
    mkdir(argv[1], 0755);
    mkdir(dir.c_str(), 0755);
    mkdir(headDir.c_str(), 0755);
    const ht::SyntheticHeadShape head = ht::makeHeadShape();
    const bool ok = ft::writeModelFile(ft::makeFaceModel(1), dir + "/zv_facefitting1220_v2.0.model") &&
                    ft::writeModelFile(ft::makeFaceModel(0), dir + "/zv_facefitting845_v2.1.model") &&
                    ht::writeBytes(ht::serializeHeadShape(head), headDir + "/zv_head3d_obj_v2.0.model") &&
                    ht::writeBytes(ht::serializeFitting(ht::makeFitting(head)),
                                   headDir + "/zv_head3d_fitting_obj_v1.0.model");
    if (!ok) {
        std::fprintf(stderr, "facefittingmodel: cannot write the models under %s\n", argv[1]);
        return 1;
    }
    return 0;
}
