#pragma once
// What a sprite renderer draws: a quad geometry (a rectangle centred at the
// origin), the current texture or image sequence, the current atlas frame and
// an optional GIF decoded into textures as the scene clock passes.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "render_core/core/Referenced.h"
#include "render_core/core/SharePtr.h"
#include "render_core/core/Texture.h"

namespace VRC {
class GifMovie;
class Geometry;
class MeshRectangle;
class RenderEngine;
class RenderObject;
}  // namespace VRC

namespace CurveEngine {

class SpriteRenderer;

class Sprite : public VRC::Referenced {
public:
    static constexpr int kGifError = -302;

    Sprite();
    ~Sprite() override;

    void setRenderer(SpriteRenderer* renderer) { m_renderer = renderer; }
    SpriteRenderer* getRenderer() const { return m_renderer; }

    // Makes the texture current and sizes the quad to it (or to its first
    // frame).  A null texture is refused with a log line.
    void setTexture(VRC::Texture* texture);
    // The first texture becomes current; all are kept as the sequence.  An
    // empty list, or a null first texture, is refused with a log line.
    void setTexture(const std::vector<VRC::SharePtr<VRC::Texture>>& textures);
    VRC::Texture* getTexture() const { return m_texture.get(); }
    const std::vector<VRC::SharePtr<VRC::Texture>>& getTextures() const { return m_textures; }
    void setAtlasFrame(unsigned short index);
    unsigned short getAtlasFrame() const { return m_atlasFrame; }

    int setGifFile(const std::string& path, VRC::RenderEngine* engine, bool cacheTextures);
    std::string getGifTextureName(unsigned short index) const;
    void releaseGifTexture();
    bool hasGif() const { return m_hasGif; }
    int getLastError() const { return m_lastError; }
    unsigned short getGifFrameCount() const { return m_gifFrameCount; }
    // Scene time (seconds) at which the GIF shows its first frame; hosts write it.
    float m_gifStartTime = 0.0f;

    // The alpha of this sprite's renderer and of every descendant entity's.
    void setAlpha(float alpha);
    void setAssetPath(const std::string& path);
    const std::string& getAssetPath() const { return m_assetPath; }
    void onUpdate(double time);

    void onUpdateDefaultGeometry(unsigned width, unsigned height);
    // The mesh, rebuilt first when its geometry changed.
    VRC::RenderObject* getRenderObject();
    VRC::MeshRectangle* getMesh() const { return m_mesh.get(); }
    // 3 for a rectangle, 1 for any other geometry, 0 without one.
    int getType() const;
    void setGeometry(VRC::Geometry* geometry);
    // Replaces the mesh (the bounding box's outline).
    void setMesh(VRC::MeshRectangle* mesh);
    bool isGeometryChanged() const { return m_geometryChanged; }
    void clearGeometryChanged() { m_geometryChanged = false; }

private:
    // A texture of the decoder's current frame, from the cache or new.
    VRC::Texture* gifFrameTexture(const std::string& name);
    class Scene2D* scene() const;

    SpriteRenderer* m_renderer = nullptr;
    VRC::SharePtr<VRC::MeshRectangle> m_mesh;
    VRC::SharePtr<VRC::Texture> m_texture;
    unsigned short m_atlasFrame = 0;
    std::vector<VRC::SharePtr<VRC::Texture>> m_textures;
    bool m_geometryChanged = true;
    std::unique_ptr<VRC::GifMovie> m_gif;
    std::string m_gifPath;
    VRC::RenderEngine* m_gifEngine = nullptr;
    int m_lastError = 0;
    bool m_hasGif = false;
    bool m_cacheGifTextures = false;
    unsigned short m_gifFrameCount = 0;
    std::string m_assetPath;
};

}  // namespace CurveEngine
