#pragma once
// The passes both y-flip patchers share.  A patcher differs only in how it
// rewrites a lookup on a flagged sampler, which precision statements it adds
// and which helper texts it declares and defines; those are the hooks below.
// One object patches one source.

#include <cstdint>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "graphics_device/RenderLib/GraphicDevice/DeviceEnums.h"

namespace LustrinEngine {

using SamplerIndexMap = std::unordered_map<std::string, uint64_t>;

struct TexFlipUniformInfo {
    int type = 25;  // 25: the flag is one component of a lowp vec4
    std::string name;
    int component = 0;
};

TexFlipUniformInfo flipTexUniformInfo(uint64_t index);
std::string flipTextureSwitchUniformName(uint64_t index);
std::string flipTextureSwitchVariableName(const std::string& paramName);

// The three coordinate flip helpers; empty for any other name.
std::string flipVFuncDecl(const std::string& name);
std::string flipVFuncDef(const std::string& name);

class FlipPatcherBase {
public:
    virtual ~FlipPatcherBase() = default;

    std::string patch(LTGShaderType stage, std::string text, SamplerIndexMap& samplers,
                      int maxVertexUniformVectors);
    int version() const { return m_version; }

protected:
    explicit FlipPatcherBase(const char* logName) : m_logName(logName) {}

    // Rewrites the lookup `callName` (starting at nameStart) whose sampler
    // argument starts at pos; returns the position to continue from.
    virtual size_t rewriteLookup(std::string& text, size_t pos, size_t samplerLen, const std::string& callName,
                                 size_t nameStart, const std::string& flag) = 0;
    virtual bool isLookup(const std::string& name) const = 0;
    virtual void addDefaultPrecisionQualifier(std::string& text, LTGShaderType stage) = 0;
    virtual std::string declText(const std::string& usedName, LTGShaderType stage) const = 0;
    virtual std::string defText(const std::string& usedName, LTGShaderType stage) const = 0;
    virtual void prepareTables() {}

    // Rewrites the call that has a flagged sampler at pos; returns where to go on.
    size_t rewriteCall(std::string& text, size_t pos, size_t samplerLen, const std::string& flag);
    void addPrecisionStatements(std::string& text, std::vector<std::string> types, const char* qualifier);
    size_t findPosForUniformDef(const std::string& text) const;
    void insertAtUniformPos(std::string& text, const std::string& block) const;

    int m_version = 200;
    std::set<std::string> m_used;

private:
    void patchLargeMat4Array(std::string& text);
    int getVersion(const std::string& text);
    void patchOutputRt(std::string& text);
    void patchInputTextures(LTGShaderType stage, std::string& text, SamplerIndexMap& samplers);
    void updateSamplerNames(const std::string& text, SamplerIndexMap& samplers);
    void buildSamplerAliasMap(const std::string& text, const SamplerIndexMap& samplers);
    bool patchFragCoord(std::string& text);
    void addScreenHeightUniform(std::string& text);
    void addFlipUniformDef(std::string& text, const SamplerIndexMap& samplers);
    void patchSampler2DParam(std::string& text);
    void patchUsageOfSamplers(std::string& text);
    void addTexture2DFlipFuncDecl(std::string& text, LTGShaderType stage);
    void addFragCoordFuncDecl(std::string& text);
    void addFragCoordFuncDef(std::string& text);
    void addTexture2DFlipFuncDef(std::string& text, LTGShaderType stage);
    void insertBeforeMain(std::string& text, const std::string& block);

    size_t rewriteOffsetCall(std::string& text, size_t pos, const std::string& callName, size_t nameStart,
                             const std::string& flag);

    const char* m_logName;
    std::vector<std::string> m_samplerTypes;
    SamplerIndexMap m_alias;
    std::set<std::string> m_ownFlagged;
    std::set<std::string> m_loggedUnknown;
};

}  // namespace LustrinEngine
