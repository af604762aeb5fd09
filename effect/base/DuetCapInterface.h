#pragma once
// What the frame needs of the instance's "DuetCap" capability (several
// source textures side by side): the capability that is entered under that
// name in the instance context implements this interface
// (effect/Mosa/Cap/DuetCap).

#include <cstdint>
#include <vector>

namespace VQE {

struct vqe_src_texture_st;

class DuetCapInterface {
public:
    virtual ~DuetCapInterface() = default;
    // May replace or reorder the sources the algorithms see.
    virtual void duetAlgoTexAdjust(std::vector<vqe_src_texture_st>& sources) = 0;
    virtual void setDuetWidth(int32_t width) = 0;
    virtual void setDuetHeight(int32_t height) = 0;
};

}  // namespace VQE
