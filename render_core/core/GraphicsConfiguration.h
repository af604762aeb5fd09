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

    // True when a stage that declares `vectors` uniform vectors fits a limit
    // (an unread limit of 0 counts as the GLES 2 minimum).
    static bool fitsVertexStage(const GraphicsConfiguration* config, int vectors);
    static bool fitsFragmentStage(const GraphicsConfiguration* config, int vectors);
    static constexpr int kMinVertexUniformVectors = 128;
    static constexpr int kMinFragmentUniformVectors = 16;

    bool m_supportFramebufferMultisample = false;
    int m_maxTextureSize = 0;
    int m_maxTextureUnits = 0;
    // Uniform vectors a shader stage may declare (GLES 2 guarantees 128 for
    // the vertex and 16 for the fragment stage); 0 while unread.  Programs
    // that may need more than the guaranteed number check these and take
    // their second path when the device has fewer than they need.
    int m_maxFragmentUniformVectors = 0;
    int m_maxVertexUniformVectors = 0;
    bool m_supportPVRTC = false;
    bool m_supportSRGB = false;
    bool m_supportAnisotropicFilter = false;
    bool m_supportPackedDepthStencil = false;
    // The context's extension string; null until read.
    const char* m_extensions = nullptr;
};

}  // namespace VRC
