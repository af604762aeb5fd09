#pragma once
// Names of the effect side's default graph and its well-known nodes.

namespace VQE {

constexpr const char* APPLICATION_NAME = "calvorine";
constexpr const char* DEFAUT_GRAPH_NAME = "calvorine_defaut_graph";
constexpr const char* DEFAUT_SUBGRAPH_NAME = "calvorine_defaut_subgraph";
constexpr const char* DEFAUT_INPUT_NODE_NAME = "input_0";
constexpr const char* DEFAUT_BLIT_NODE_NAME = "blit_0";
constexpr const char* DEFAUT_BLIT1_NODE_NAME = "blit_1";
constexpr const char* DEFAUT_FACE_NODE_NAME = "face_0";
constexpr const char* DEFAUT_HAND_NODE_NAME = "hand_0";
constexpr const char* DEFAUT_EXPRESSION_NODE_NAME = "expression_detect_0";
constexpr const char* DEFAULT_SKELETON_NODE_NAME = "skeleton_0";
constexpr const char* DEFAUT_HAIR_COLOR_NODE_NAME = "hair_0";
constexpr const char* DEFAUT_FACE_FITTING_NODE_NAME = "facefitting_0";
constexpr const char* DEFAUT_VIDEO_MATTING_INPUT_NAME = "video_scaled_src_0";
// Tag of an effect's configuration that asks for its graph description.
constexpr const char* B_ALG_ZASK_CONFIG = "bALG_ZASK_CONFIG";

}  // namespace VQE
