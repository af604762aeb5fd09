#pragma once
// Nodes of a music-video render graph: an input texture, or a feature's
// render protocol.  An edge from one node to another means the first one's
// output is an input of the second.  Frame thread only; nodes own nothing.

#include "render_core/core/Viewport.h"

namespace VRC {
class CBundle;
class Texture;
}  // namespace VRC

namespace VQE {

class VQEProtocol;

struct MVTextureFormat {
    int width = 0;
    int height = 0;
};

class MVNode {
public:
    virtual ~MVNode() = default;
    virtual void draw(VRC::CBundle& bundle) = 0;
    virtual VRC::Texture* getOutputTexture() = 0;
    virtual void setInputTexture(VRC::Texture* texture, int index) = 0;
    virtual bool checkRenderingEnv(const VRC::Viewport& viewport) = 0;
    virtual VRC::Viewport getViewport() = 0;
    virtual void setOutputTexture(VRC::Texture* texture) = 0;
};

// An input texture of resource `rid`; it draws nothing.
class MVImageResourceNode : public MVNode {
public:
    MVImageResourceNode(VRC::Texture* texture, int rid) : m_texture(texture), m_rid(rid) {}
    void draw(VRC::CBundle&) override {}
    VRC::Texture* getOutputTexture() override { return m_texture; }
    void setInputTexture(VRC::Texture*, int) override {}
    bool checkRenderingEnv(const VRC::Viewport&) override { return m_texture != nullptr; }
    VRC::Viewport getViewport() override { return VRC::Viewport(0, 0, 0, 0); }
    void setOutputTexture(VRC::Texture*) override {}
    int getRid() const { return m_rid; }
    VRC::Texture* getTexture() const { return m_texture; }

private:
    VRC::Texture* m_texture;
    int m_rid;
};

// A feature's render protocol.
class MVRenderingNode : public MVNode {
public:
    MVRenderingNode(VQEProtocol* protocol, int id) : m_protocol(protocol), m_id(id) {}
    void draw(VRC::CBundle& bundle) override;
    VRC::Texture* getOutputTexture() override;
    void setInputTexture(VRC::Texture* texture, int index) override;
    bool checkRenderingEnv(const VRC::Viewport& viewport) override;
    VRC::Viewport getViewport() override;
    // Clearing a texture that was set makes the protocol rebuild its target
    // at its next environment check.
    void setOutputTexture(VRC::Texture* texture) override;
    VQEProtocol* getProtocol() const { return m_protocol; }
    VRC::Texture* getNodeOutputTexture() const { return m_outputTexture; }
    int getId() const { return m_id; }

private:
    VQEProtocol* m_protocol;
    VRC::Texture* m_outputTexture = nullptr;
    int m_id;
};

}  // namespace VQE
