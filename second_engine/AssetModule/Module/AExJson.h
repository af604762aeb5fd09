#pragma once
// A free-form value tree in the archive (animation stores, sticker settings).
#include "second_engine/AssetModule/Module/YMArchive.h"

namespace YM {

class AExJson : public AAsset {
public:
    static constexpr uint32_t VERSION = 1;
    AValue root;
    AContext context;

    uint32_t GetType() const override { return AT_EXJSON; }
    bool IsValid() const override { return !root.IsNull(); }
    uint64_t GetMemoryUsage() const override { return sizeof(*this) + path.size() + root.GetMemoryUsage() - sizeof(AValue); }
    using AAsset::Load;
    using AAsset::Save;
    bool Save(Archive& ar) override;
    bool Load(Archive& ar) override;

protected:
    const char* ClassName() const override { return "AExJson"; }
    const char* Extension() const override { return ".ymjson"; }
};

}  // namespace YM
