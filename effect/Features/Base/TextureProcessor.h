#pragma once
// A "sequence" of one texture: the texture result another feature published
// in the render cache under a key.  Playing only shows or hides it.

#include <string>

#include "effect/Features/Base/ImageBaseProcessor.h"
#include "render_core/core/SharePtr.h"
#include "render_core/core/Texture.h"

namespace VQE {

class EffectInterface;

class TextureProcessor : public ImageBaseProcessor {
public:
    void initialize(const std::string& key, EffectInterface* effectManager);
    void setResultKey(const std::string& key) override { m_resultKey = key; }
    // The texture of the cache result; held until the next call.
    VRC::Texture* getFrame(bool flag) override;
    void setPlay(float times) override;
    void setReset() override;

    virtual void animEventCallback(VQS::VQE_ANIMATION_EVENT_CODE code) { emitAnimEvent(code); }
    const std::string& getResultKey() const { return m_resultKey; }

private:
    std::string m_resultKey;
    EffectInterface* m_effectManager = nullptr;
    VRC::SharePtr<VRC::Texture> m_frame;
};

}  // namespace VQE
