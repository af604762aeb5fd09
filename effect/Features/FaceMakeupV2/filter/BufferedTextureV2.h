#pragma once
// The two-texture ping-pong through which the makeup parts of one frame hand
// the image on: a part reads the input texture and writes the output one;
// a swap makes what it wrote the next part's input.

#include <cstdint>

#include "render_core/core/SharePtr.h"
#include "render_core/core/Texture.h"

namespace VQE {

class BufferedTextureV2 {
public:
    BufferedTextureV2() = default;
    BufferedTextureV2(VRC::Texture* first, VRC::Texture* second) { reset(first, second); }

    // First becomes the input, second the output; the swap count restarts.
    void reset(VRC::Texture* first, VRC::Texture* second) {
        m_textures[0] = first;
        m_textures[1] = second;
        m_index = 0;
    }
    void swap() { ++m_index; }
    VRC::SharePtr<VRC::Texture> getInputTexture() const { return m_textures[m_index % 2]; }
    VRC::SharePtr<VRC::Texture> getOutputTexture() const { return m_textures[(m_index + 1) % 2]; }
    int32_t getIndex() const { return m_index; }

private:
    int32_t m_index = 0;
    VRC::SharePtr<VRC::Texture> m_textures[2];
};

}  // namespace VQE
