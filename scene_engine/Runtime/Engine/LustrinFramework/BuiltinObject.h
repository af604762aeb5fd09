#pragma once
// The textures the host and the detection side give to every scene of an
// engine instance: the frame's input and output, detection masks by builtin
// type and index with their texture matrices, one texture object per
// builtin type for "share://" asset paths, intermediate screen-sized render
// textures, user textures registered by name, named scenes and the builtin
// effect configuration.  Scripts see it as the global "BuiltinObject".
//
// User textures and their orientations are guarded by one mutex and the
// texture assets by another, since the host registers from its own calls;
// everything else runs on the thread that holds the instance current.

#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/Math/Matrix4x4f.h"
#include "foundation/Thread/SharePtr.h"
#include "scene_engine/Runtime/Engine/Foundation/Name.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Texture/RenderTexture.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Texture/Texture2D.h"

namespace LustrinEngine {

class BuiltinEffectConfig;
class Scene;
struct QuorerModuleHooks;

// The type value of textures the host registers by name; it has no enumerator.
constexpr int kUserTextureType = 34;

class BuiltinObject : public Object {
    LTG_DECLARE_RTTI(BuiltinObject)
public:
    // The instance's creator hooks: made, initialised, unloaded with the
    // device and ended with the instance.
    static QuorerModuleHooks hooks();

    BuiltinObject();

    void init();
    void deinit();
    void load() {}
    void unload();

    Texture2D* getDefaultTexture() const { return m_defaultTexture.get(); }
    Texture2D* getInputTexture() const { return m_inputTexture.get(); }
    RenderTexture* getOutputTexture() const { return m_outputTexture.get(); }
    int getInputTextureWidth() const;
    int getInputTextureHeight() const;
    int getOutputTextureWidth() const;
    int getOutputTextureHeight() const;
    bool isAndroid() const;
    BuiltinEffectConfig* getBuiltinEffectConfig() const { return m_effectConfig.get(); }

    // Detection masks and their texture matrices.
    bool hasBuiltinTexture(LTGBuiltInTextureType type, int index) const;
    Texture* getOrCreateBuiltinTexture(LTGBuiltInTextureType type, int index);
    // Null and a log line for an absent entry.
    Texture* getBuiltinTexture(LTGBuiltInTextureType type, int index) const;
    // Identity (entered) when none was set.
    const Matrix4x4f& getBuiltinTexMatrix(LTGBuiltInTextureType type, int index);
    void setBuiltinTexMatrix(const Matrix4x4f& matrix, LTGBuiltInTextureType type, int index);

    // The share-path names both ways.  A type without a name gets an empty entry.
    const Name& getBuiltinTextureName(LTGBuiltInTextureType type);
    const std::unordered_map<int, Name>& getBuiltinTextureTypeNameMap() const { return m_typeToName; }
    const std::unordered_map<Name, int, NameHash>& getBuiltinTextureNameTypeMap() const { return m_nameToType; }

    // The texture object standing for a builtin type, made on first request
    // (the scene output stand-in for OUTPUT, a 2D texture otherwise).
    Texture* getTextureAsset(int type);

    // Index 0 is the output texture; 1 upwards are screen-sized render
    // textures made on demand.  Null for a negative index.
    RenderTexture* getMiddleRenderTexture(int index);
    size_t middleRenderTextureCount() const { return m_middleTextures.size(); }
    LTGRenderTextureAttachment getMidRTsAttachmentType() const { return m_middleAttachment; }
    void setMidRTsAttachmentType(LTGRenderTextureAttachment type);
    void releaseMidRts();

    // The frame's textures from the host.
    void update(DeviceTexture input, int inputWidth, int inputHeight, DeviceTexture output, int outputWidth,
                int outputHeight);
    void update(DeviceTexture input, int width, int height);

    Scene* getScene(const Name& name) const;
    // Keeps an existing entry.
    void addScene(const Name& name, Scene* scene);
    bool removeScene(const Name& name);

    void addUserTexture(const std::string& name, DeviceTexture texture);
    void removeUserTexture(const std::string& name);
    Texture2D* getUserTexture(const std::string& name);
    void addUserTextureOrientation(const std::string& name, int orientation);
    void removeUserTextureOrientation(const std::string& name);
    int getUserTextureOrientation(const std::string& name);
    size_t userTextureCount();

protected:
    ~BuiltinObject() override;

private:
    SharePtr<Texture2D> m_defaultTexture;
    SharePtr<Texture2D> m_inputTexture;
    std::unordered_map<int, std::unordered_map<int, SharePtr<Texture>>> m_builtinTextures;
    std::unordered_map<int, std::unordered_map<int, Matrix4x4f>> m_texMatrices;
    std::unordered_map<int, Name> m_typeToName;
    std::unordered_map<Name, int, NameHash> m_nameToType;
    SharePtr<RenderTexture> m_outputTexture;
    std::vector<SharePtr<RenderTexture>> m_middleTextures;
    LTGRenderTextureAttachment m_middleAttachment = LTGRenderTextureAttachment::NONE;
    std::unordered_map<int, SharePtr<Texture>> m_textureAssets;
    std::mutex m_assetsLock;
    SharePtr<BuiltinEffectConfig> m_effectConfig;
    std::unordered_map<Name, Scene*, NameHash> m_scenes;
    std::unordered_map<std::string, SharePtr<Texture2D>> m_userTextures;
    std::unordered_map<std::string, int> m_userOrientations;
    std::mutex m_userLock;
};

}  // namespace LustrinEngine
