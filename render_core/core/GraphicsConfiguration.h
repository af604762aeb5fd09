#pragma once
// Limits and extension flags of the current GL context.  Owned by the render
// engine; the GL back ends fill it from the current context in init().

#include <string>

namespace VRC {

class GraphicsConfiguration {
public:
    GraphicsConfiguration() = default;
    virtual ~GraphicsConfiguration() = default;
    // Reads the limits and extensions of the current context.
    virtual void init() = 0;

    // True when `name` is one of the space-separated names of the extension
    // string; a longer name that merely starts with it does not count.
    bool checkForExtension(const std::string& name) const;

    // Texture-unit limit from GL's combined image unit count: 0 means the
    // version's default (8 for GLES 2, 32 for GLES 3); larger limits are cut
    // to 16 (GLES 2) or 32 (GLES 3).
    static int textureUnitLimit(int reported, bool gles3);

    bool m_supportFramebufferMultisample = false;
    int m_maxTextureSize = 0;
    int m_maxTextureUnits = 0;
    int m_maxFragmentUniformVectors = 0;
    bool m_supportPVRTC = false;
    bool m_supportSRGB = false;
    bool m_supportAnisotropicFilter = false;
    bool m_supportPackedDepthStencil = false;
    // The context's extension string; null until read.
    const char* m_extensions = nullptr;
};

}  // namespace VRC
