#include "scene_engine/Runtime/Engine/LustrinFramework/BuiltinObject.h"

#include <cstdint>

#include "foundation/log/LELogSystem.h"
#include "scene_engine/Runtime/Engine/Foundation/Image/Image.h"
#include "scene_engine/Runtime/Engine/Foundation/Platform.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/Method.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/ObjectManager.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/BuiltinEffectConfig.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Quorer.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Scene.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Texture/SceneOutputRT.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Texture/ScreenRenderTexture.h"

namespace LustrinEngine {

LTG_CLASS_RTTI(BuiltinObject, Object, "BuiltinObject", "LustrinEngine::BuiltinObject",
               Method::bind(Method::sig("getInputTextureWidth"), &BuiltinObject::getInputTextureWidth);
               Method::bind(Method::sig("getInputTextureHeight"), &BuiltinObject::getInputTextureHeight);
               Method::bind(Method::sig("getOutputTextureWidth"), &BuiltinObject::getOutputTextureWidth);
               Method::bind(Method::sig("getOutputTextureHeight"), &BuiltinObject::getOutputTextureHeight);
               Method::bind(Method::sig("isAndroid"), &BuiltinObject::isAndroid);
               Method::bind(Method::sig("getBuiltinEffectConfig"), &BuiltinObject::getBuiltinEffectConfig);
               Method::bind(Method::sig("getScene", "name"), &BuiltinObject::getScene);
               Method::bind(Method::sig("addScene", "name", "scene"), &BuiltinObject::addScene);
               Method::bind(Method::sig("removeScene", "name"), &BuiltinObject::removeScene);
               Method::bind(Method::sig("getUserTexture", "name"), &BuiltinObject::getUserTexture);
               Method::bind(Method::sig("getUserTextureOrientation", "name"),
                            &BuiltinObject::getUserTextureOrientation);
               Method::bind(Method::sig("getBuiltinTexture", "type", "index"), &BuiltinObject::getBuiltinTexture);)

namespace {

using BT = LTGBuiltInTextureType;

struct NamedType {
    BT type;
    const char* name;
};

const NamedType kNames[] = {
    {BT::INPUT0, "share://input.texture"},
    {BT::INPUT1, "share://input1.texture"},
    {BT::INPUT2, "share://input2.texture"},
    {BT::INPUT3, "share://input3.texture"},
    {BT::INPUT4, "share://input4.texture"},
    {BT::INPUT5, "share://input5.texture"},
    {BT::INPUT6, "share://input6.texture"},
    {BT::INPUT7, "share://input7.texture"},
    {BT::INPUT8, "share://input8.texture"},
    {BT::INPUT9, "share://input9.texture"},
    {BT::HAIR, "share://hairmask.texture"},
    {BT::BG, "share://bgmask.texture"},
    {BT::DEPTH, "share://depth.texture"},
    {BT::CLOTHES, "share://clothesmask.texture"},
    {BT::BUILDING, "share://buildingmask.texture"},
    {BT::CAR, "share://carmask.texture"},
    {BT::HEAD, "share://headmask.texture"},
    {BT::GROUND, "share://groundmask.texture"},
    {BT::FOOTMASK, "share://footmask.texture"},
    {BT::FOOTMASK2, "share://footmask2.texture"},
    {BT::HANDMASK, "share://handmask.texture"},
    {BT::SKYSEGMASK, "share://skymask.texture"},
    {BT::SALIENCYMASK_SMALL, "share://saliencymask_small.texture"},
    {BT::SALIENCYMASK_REGULAR, "share://saliencymask_regular.texture"},
    {BT::SALIENCYINPUT, "share://saliencyinput.texture"},
    {BT::DURVENPROCMASK, "share://durvenproc.texture"},
    {BT::SKINSEGMASK, "share://skinsegmask.texture"},
    {BT::NODEHUBIMAGEMASK, "share://nodehubimage.texture"},
    {BT::OUTPUT, "share://scene.output"},
};

template <class T>
SharePtr<T> createObject() {
    return SharePtr<T>(lustrin_create_object<T>());
}

}  // namespace

QuorerModuleHooks BuiltinObject::hooks() {
    QuorerModuleHooks h;
    h.create = []() -> void* {
        auto* object = new BuiltinObject();
        object->retain();
        return object;
    };
    h.init = [](void* m) { static_cast<BuiltinObject*>(m)->init(); };
    h.deinit = [](void* m) { static_cast<BuiltinObject*>(m)->deinit(); };
    h.destroy = [](void* m) { static_cast<BuiltinObject*>(m)->release(); };
    h.unload = [](void* m) { static_cast<BuiltinObject*>(m)->unload(); };
    h.asObject = [](void* m) -> Object* { return static_cast<BuiltinObject*>(m); };
    return h;
}

BuiltinObject::BuiltinObject() : m_effectConfig(new BuiltinEffectConfig()) {
    for (const NamedType& n : kNames) {
        m_typeToName[int(n.type)] = Name(n.name);
        m_nameToType[Name(n.name)] = int(n.type);
    }
}

BuiltinObject::~BuiltinObject() = default;

void BuiltinObject::init() {
    if (!m_defaultTexture) {
        // One pixel of four zero bytes stands in for an absent mask.
        SharePtr<Image> image = createObject<Image>();
        SharePtr<Texture2D> texture = createObject<Texture2D>();
        const uint8_t zero[4] = {0, 0, 0, 0};
        if (image && texture && image->load(zero, 1, 1, 1, LTGPixelFormat::RGBA8Unorm, LTGDataType::U8norm)) {
            texture->storage(image.get());
            m_defaultTexture = texture;
        }
    }
    if (!m_inputTexture) {
        m_inputTexture = createObject<Texture2D>();
        if (m_inputTexture) {
            m_inputTexture->setDepth(1);
            m_inputTexture->setBuiltInTextureType(BT::INPUT0);
        }
    }
    if (!m_outputTexture) {
        m_outputTexture = createObject<RenderTexture>();
        if (m_outputTexture) {
            m_outputTexture->setDepth(1);
            m_outputTexture->setBuiltInTextureType(BT::OUTPUT);
        }
    }
    for (int type = int(BT::HAIR); type <= int(BT::HANDMASK); ++type) {
        SharePtr<Texture2D> mask = createObject<Texture2D>();
        if (mask) mask->setDepth(1);
        m_builtinTextures[type][0] = SharePtr<Texture>(mask.get());
    }
}

void BuiltinObject::unload() {
    if (m_outputTexture) m_outputTexture->releaseHandles();
    releaseMidRts();
    m_effectConfig->setInternalFilterLeft(nullptr);
    m_effectConfig->setInternalFilterRight(nullptr);
    std::lock_guard<std::mutex> lock(m_userLock);
    m_userTextures.clear();
    m_userOrientations.clear();
}

void BuiltinObject::deinit() {
    m_inputTexture = nullptr;
    m_outputTexture = nullptr;
    for (auto& entry : m_builtinTextures) entry.second.clear();
    m_builtinTextures.clear();
    m_texMatrices.clear();
    m_middleTextures.clear();
    {
        std::lock_guard<std::mutex> lock(m_assetsLock);
        m_textureAssets.clear();
    }
    std::lock_guard<std::mutex> lock(m_userLock);
    m_userTextures.clear();
    m_userOrientations.clear();
}

int BuiltinObject::getInputTextureWidth() const { return m_inputTexture ? m_inputTexture->getWidth() : 0; }
int BuiltinObject::getInputTextureHeight() const { return m_inputTexture ? m_inputTexture->getHeight() : 0; }
int BuiltinObject::getOutputTextureWidth() const { return m_outputTexture ? m_outputTexture->getWidth() : 0; }
int BuiltinObject::getOutputTextureHeight() const { return m_outputTexture ? m_outputTexture->getHeight() : 0; }
bool BuiltinObject::isAndroid() const { return Platform::name() == "Android"; }

bool BuiltinObject::hasBuiltinTexture(LTGBuiltInTextureType type, int index) const {
    auto byType = m_builtinTextures.find(int(type));
    if (byType == m_builtinTextures.end()) return false;
    auto byIndex = byType->second.find(index);
    return byIndex != byType->second.end() && byIndex->second;
}

Texture* BuiltinObject::getOrCreateBuiltinTexture(LTGBuiltInTextureType type, int index) {
    SharePtr<Texture>& slot = m_builtinTextures[int(type)][index];
    if (!slot) {
        SharePtr<Texture2D> texture = createObject<Texture2D>();
        if (texture) texture->setDepth(1);
        slot = SharePtr<Texture>(texture.get());
    }
    return slot.get();
}

Texture* BuiltinObject::getBuiltinTexture(LTGBuiltInTextureType type, int index) const {
    if (hasBuiltinTexture(type, index)) return m_builtinTextures.at(int(type)).at(index).get();
    LE_LOGT(LE_LOG_ERROR, LE_GAME_TAG, "getBuiltinTexture: type, %d error!", int(type));
    return nullptr;
}

const Matrix4x4f& BuiltinObject::getBuiltinTexMatrix(LTGBuiltInTextureType type, int index) {
    // A default-made matrix is the identity.
    return m_texMatrices[int(type)][index];
}

void BuiltinObject::setBuiltinTexMatrix(const Matrix4x4f& matrix, LTGBuiltInTextureType type, int index) {
    m_texMatrices[int(type)][index] = matrix;
}

const Name& BuiltinObject::getBuiltinTextureName(LTGBuiltInTextureType type) { return m_typeToName[int(type)]; }

Texture* BuiltinObject::getTextureAsset(int type) {
    std::lock_guard<std::mutex> lock(m_assetsLock);
    SharePtr<Texture>& slot = m_textureAssets[type];
    if (!slot) {
        if (type == int(BT::OUTPUT)) {
            SharePtr<SceneOutputRT> output = createObject<SceneOutputRT>();
            slot = SharePtr<Texture>(output.get());
        } else {
            SharePtr<Texture2D> texture = createObject<Texture2D>();
            slot = SharePtr<Texture>(texture.get());
        }
        if (!slot) {
            m_textureAssets.erase(type);
            return nullptr;
        }
        // A scene output stand-in ignores these; its answers come from the scene.
        slot->setDepth(1);
        slot->setBuiltInTextureType(BT(type));
    }
    return slot.get();
}

RenderTexture* BuiltinObject::getMiddleRenderTexture(int index) {
    if (index < 0) return nullptr;
    if (index == 0) return m_outputTexture.get();
    while (int(m_middleTextures.size()) < index) {
        SharePtr<ScreenRenderTexture> texture = createObject<ScreenRenderTexture>();
        if (!texture) return nullptr;
        texture->setDepth(1);
        texture->setAttachmentType(m_middleAttachment);
        m_middleTextures.push_back(SharePtr<RenderTexture>(texture.get()));
    }
    return m_middleTextures[size_t(index) - 1].get();
}

void BuiltinObject::setMidRTsAttachmentType(LTGRenderTextureAttachment type) {
    if (type == m_middleAttachment) return;
    m_middleAttachment = type;
    if (m_outputTexture) m_outputTexture->setAttachmentType(type);
    for (const SharePtr<RenderTexture>& t : m_middleTextures) t->setAttachmentType(type);
}

void BuiltinObject::releaseMidRts() {
    for (const SharePtr<RenderTexture>& t : m_middleTextures) t->releaseHandles();
}

void BuiltinObject::update(DeviceTexture input, int inputWidth, int inputHeight, DeviceTexture output,
                           int outputWidth, int outputHeight) {
    update(input, inputWidth, inputHeight);
    if (!m_outputTexture) return;
    m_outputTexture->setHandle(output);
    m_outputTexture->setWidth(outputWidth);
    m_outputTexture->setHeight(outputHeight);
}

void BuiltinObject::update(DeviceTexture input, int width, int height) {
    if (!m_inputTexture) return;
    m_inputTexture->setHandle(input);
    m_inputTexture->setWidth(width);
    m_inputTexture->setHeight(height);
}

Scene* BuiltinObject::getScene(const Name& name) const {
    auto it = m_scenes.find(name);
    return it == m_scenes.end() ? nullptr : it->second;
}

void BuiltinObject::addScene(const Name& name, Scene* scene) { m_scenes.emplace(name, scene); }

bool BuiltinObject::removeScene(const Name& name) { return m_scenes.erase(name) > 0; }

void BuiltinObject::addUserTexture(const std::string& name, DeviceTexture texture) {
    const int width = texture.isNull() ? 0 : texture.wrapper()->getWidth();
    const int height = texture.isNull() ? 0 : texture.wrapper()->getHeight();
    std::lock_guard<std::mutex> lock(m_userLock);
    auto it = m_userTextures.find(name);
    if (it != m_userTextures.end()) {
        it->second->setWidth(width);
        it->second->setHeight(height);
        it->second->setHandle(texture);
        return;
    }
    SharePtr<Texture2D> user = createObject<Texture2D>();
    if (!user) return;
    user->setWidth(width);
    user->setHeight(height);
    user->setHandle(texture);
    user->setBuiltInTextureType(BT(kUserTextureType));
    m_userTextures[name] = user;
}

void BuiltinObject::removeUserTexture(const std::string& name) {
    std::lock_guard<std::mutex> lock(m_userLock);
    m_userTextures.erase(name);
}

Texture2D* BuiltinObject::getUserTexture(const std::string& name) {
    std::lock_guard<std::mutex> lock(m_userLock);
    auto it = m_userTextures.find(name);
    return it == m_userTextures.end() ? nullptr : it->second.get();
}

void BuiltinObject::addUserTextureOrientation(const std::string& name, int orientation) {
    std::lock_guard<std::mutex> lock(m_userLock);
    m_userOrientations[name] = orientation;
}

void BuiltinObject::removeUserTextureOrientation(const std::string& name) {
    std::lock_guard<std::mutex> lock(m_userLock);
    m_userOrientations.erase(name);
}

int BuiltinObject::getUserTextureOrientation(const std::string& name) {
    std::lock_guard<std::mutex> lock(m_userLock);
    auto it = m_userOrientations.find(name);
    return it == m_userOrientations.end() ? 0 : it->second;
}

size_t BuiltinObject::userTextureCount() {
    std::lock_guard<std::mutex> lock(m_userLock);
    return m_userTextures.size();
}

}  // namespace LustrinEngine
