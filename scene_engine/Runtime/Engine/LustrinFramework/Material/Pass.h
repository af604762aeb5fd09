#pragma once
// One render pass of a shader: its shader sources per graphics back end, its
// render state, vertex semantics, clear settings, target options and the
// macros it reacts to.  `build` turns the pass and one material's macros into
// a use-counted PipelineRef over a ResourcePipeline shared through the
// instance's pipeline manager: per pass by key, per instance by key text.
//
// Macro text goes right after the source's "#version" line when it has one
// (GLSL refuses anything before it), else before the whole source.
//
// Events raised on the pass: 1000 when its render state was replaced or
// changed, 1001 after its pipelines were rebuilt, 1002 when it goes.

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "foundation/Math/Color.h"
#include "foundation/Thread/SharePtr.h"
#include "graphics_device/RenderLib/GraphicDevice/DeviceRecords.h"
#include "scene_engine/Runtime/Engine/Foundation/Map.h"
#include "scene_engine/Runtime/Engine/Foundation/Name.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/EngineEnums.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/Object.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/RTTIType.h"
#include "scene_engine/Runtime/Engine/Foundation/Vector.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/ResourcePipeline.h"

struct handle_ShaderKeywordProgram_t;

namespace LustrinEngine {

class PropertySheet;
class RenderState;
class RenderTexture;
class Shader;

enum class LTGPassType : int32_t { NORMAL = 0, PIXELSELECT = 1, PURECOLOR = 2, SHADOW = 3 };
enum class LTGLightMode : int32_t { NONE = 0, FORWARD_BASE = 1, FORWARD_ADD = 2 };
RTTI* _RTTIOf(const LTGPassType*);
RTTI* _RTTIOf(const LTGLightMode*);

// A keyword program's description: keyword sets, target languages, stages
// and one snippet per (target, stage, keyword set), target outermost.
class KeywordProgramProfile : public Object {
    LTG_DECLARE_RTTI(KeywordProgramProfile)
public:
    KeywordProgramProfile() = default;
    Vector keywordSets;
    Vector targetApis;
    Vector stagets;
    Vector shaderSnippets;

protected:
    ~KeywordProgramProfile() override = default;
};

class ShaderSnippet : public Object {
    LTG_DECLARE_RTTI(ShaderSnippet)
public:
    ShaderSnippet() = default;
    std::string source;
    std::string location;

protected:
    ~ShaderSnippet() override = default;
};

// One draw-time state source: which state class and property it sets, and
// how the value is computed from a material's sheet for a W × H target.
struct DynamicStateInfo {
    Name stateName;
    Name propertyName;
    std::function<void(PropertySheet* sheet, float width, float height)> apply;
};

// The pass's vertex semantics: attribute name -> enum or number; anything
// else reads as UNKOWN.  The device-facing table is refreshed from it before
// pipelines are made.
class VertexAttribMap : public VertexAttribMapWrap {
public:
    const Map& getMap() const { return m_map; }
    void setMap(const Map& m);
    LTGVertexAttribType getVertexAttribType(const char* name) const;
    // Copies every entry into the device-facing table.
    void sync();

private:
    Map m_map;
};

// Holders of a pass's pipelines (its shader assets and materials), told when
// the pass drops them all so that they build again on next use.
class PassUser {
public:
    virtual void releasePassPipelines() = 0;

protected:
    ~PassUser() = default;
};

// The keyword program manager's loader: a copy of the file's bytes (freed
// by the caller) and its size, or null and 0 for an unreadable or empty file.
char* kSubProgramReader(const std::string& path, int& size);

class Pass : public Object, public PipelineRefOwner {
    LTG_DECLARE_RTTI(Pass)
public:
    Pass();

    // Pieces of `text` between `delimiter`s, read as lines: a trailing
    // delimiter adds no empty piece and the empty text gives none (unlike the
    // serialiser's split).
    static std::vector<std::string> split(const std::string& text, char delimiter);

    PipelineRef* build(const Map& macros);
    ResourcePipeline* buildPipeline(const Name& key);
    bool rebuildPipelines();
    void releasePipeline(PipelineRef* ref) override;
    void releasePipelines();

    const Map& getShaders() const { return m_shaders; }
    void setShaders(const Map& shaders);
    const Vector& getCurShaders() const { return m_curShaders; }
    void updateCurShaders();
    void updateKeywordProgram();
    const std::unordered_set<std::string>& getShaderMacroNames() const { return m_shaderMacroNames; }

    RenderState* getRenderState();
    void setRenderState(RenderState* state);
    const std::unordered_map<Name, DynamicStateInfo, NameHash>& getDynamicStateInfos();
    void setRenderStateUpdated(bool updated);
    bool isRenderStateUpdated() const { return m_renderStateUpdated; }
    void updateDynamicStateInfos();
    static void onRenderStateDirty(void* pass, void* sender, int eventId);

    Name getMacros(const Map& macros) const;
    uint64_t getKeywords(const Map& macros) const;
    Name generatePipelineKey(RendererType type, const Name& macroText, handle_ShaderKeywordProgram_t* program) const;
    Name generatePipelineKey(RendererType type, const Name& macroText, const Vector& shaders) const;

    RendererType getRendererType();
    void setRendererType(RendererType type);
    bool isSupportFBOFetch();
    bool isNeedPingpong();

    void useBy(PassUser* user);
    void removeFrom(PassUser* user);
    size_t userCount() const { return m_users.size(); }

    Map getSemantics() const { return m_attribs.getMap(); }
    void setSemantics(const Map& m) { m_attribs.setMap(m); }
    const VertexAttribMap& getAttribMap() const { return m_attribs; }
    const Color& getClearColor() const { return m_clearColor; }
    void setClearColor(const Color& c) { m_clearColor = c; }
    float getClearDepth() const { return m_clearDepth; }
    void setClearDepth(float d) { m_clearDepth = d; }
    LTGCameraClearType getClearType() const { return m_clearType; }
    void setClearType(LTGCameraClearType t) { m_clearType = t; }
    uint32_t getClearStencil() const { return m_clearStencil; }
    void setClearStencil(uint32_t s) { m_clearStencil = s; }
    LTGPassType getPassType() const { return m_passType; }
    void setPassType(LTGPassType t) { m_passType = t; }
    KeywordProgramProfile* getKeywordProgram() const { return m_keywordProgram.get(); }
    void setKeywordProgram(KeywordProgramProfile* profile);
    handle_ShaderKeywordProgram_t* getKeywordProgramHandle() const { return m_keywordProgramHandle; }
    uint64_t getPassKeywordSet() const { return m_passKeywordSet; }
    const std::unordered_set<int64_t>& getPipelineIds() const { return m_pipelineIds; }
    size_t pipelineRefCount() const { return m_pipelineRefs.size(); }
    PipelineRef* findPipelineRef(const Name& key) const;

    // Reflected members.
    Map m_shaders;
    Map m_macrosMap;
    SharePtr<RenderTexture> m_renderTexture;
    bool m_useFBOTexture = false;
    bool m_useCameraRT = false;
    bool m_useFBOFetch = false;
    bool m_isFullScreenShading = false;
    bool m_preprocess = false;
    LTGLightMode m_lightMode = LTGLightMode::NONE;

protected:
    ~Pass() override;

private:
    PipelineRef* storeRef(const Name& key, ResourcePipeline* pipeline);
    PipelineRef* buildPreprocessed(const Map& macros);
    ResourcePipeline* createShaderPipeline(const Name& key, const std::string& macroText);

    Vector m_curShaders;
    handle_ShaderKeywordProgram_t* m_keywordProgramHandle = nullptr;
    SharePtr<KeywordProgramProfile> m_keywordProgram;
    std::unordered_set<std::string> m_shaderMacroNames;
    SharePtr<RenderState> m_renderState;
    VertexAttribMap m_attribs;
    LTGCameraClearType m_clearType = LTGCameraClearType::DONT;
    uint32_t m_clearStencil = 0;
    float m_clearDepth = 1.0f;
    Color m_clearColor{0.5f, 0.5f, 0.5f, 1.0f};
    LTGPassType m_passType = LTGPassType::NORMAL;
    std::unordered_map<Name, PipelineRef*, NameHash> m_pipelineRefs;
    std::unordered_map<Name, Name, NameHash> m_pipelineMacros;
    uint64_t m_passKeywordSet = 0;
    uint64_t m_savedGlobalKeywordSet = 0;
    std::unordered_set<int64_t> m_pipelineIds;
    std::vector<PassUser*> m_users;
    std::unordered_map<Name, DynamicStateInfo, NameHash> m_dynamicStateInfos;
    bool m_renderStateUpdated = true;
    RendererType m_rendererType = RendererType::Null;
};

// The macro text right after the source's "#version" line (text before that
// line is dropped), or before the whole source when it has none.
std::string insertMacroText(const std::string& source, const std::string& macros);

// Back-end names tried in order for a device reporting that renderer type;
// the full GLES list without a device.
std::vector<const char*> passBackendCandidates(bool hasDevice, int reportedType);

}  // namespace LustrinEngine
