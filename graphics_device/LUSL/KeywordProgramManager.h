#pragma once
// Gives each shader keyword a bit of a 64-bit set, keeps the set of enabled
// keywords, and creates pipelines from keyword programs by matching their
// variants against that set on the device's renderer type.  It keeps no
// pipelines: every request creates a new one on the device.  Reference counted;
// used from the thread that renders, without locks.

#include <memory>
#include <string>

#include "foundation/Thread/RefBase.h"
#include "foundation/Thread/SharePtr.h"
#include "graphics_device/LUSL/KeywordProgram.h"

namespace LustrinEngine {

class RendererDevice;
class ComputerDevice;
class VertexAttribMapWrap;
class KeywordProgramManagerImpl;

class KeywordProgramManager : public RefBase {
public:
    static constexpr int kMaxKeywords = 64;

    static KeywordProgramManager* create();

    void initialize();
    void cleanup();
    int createKeyword(const std::string& name);
    void enableKeyword(const std::string& name);
    void disableKeyword(const std::string& name);
    ShaderKeywordSet getGlobalKeywordSet() const;
    void setGlobalKeywordSet(ShaderKeywordSet set);

    handle_ShaderKeywordProgram_t* createKeywordProgram(const std::string& name, SubProgramReader reader);
    void destroyKeywordProgram(handle_ShaderKeywordProgram_t* program);
    void addSubProgram(handle_ShaderKeywordProgram_t* program, LTGShaderType stage, SubProgramDesc& desc,
                       ShaderKeywordSet set);
    handle_RenderPipeline_t* createRenderPipeline(RendererDevice* device, handle_ShaderKeywordProgram_t* program,
                                                  const VertexAttribMapWrap& attribs);
    handle_ComputePipeline_t* createComputePipeline(ComputerDevice* device, handle_ShaderKeywordProgram_t* program);

protected:
    ~KeywordProgramManager() override;

private:
    KeywordProgramManager();
    std::unique_ptr<KeywordProgramManagerImpl> m_impl;
};

}  // namespace LustrinEngine
