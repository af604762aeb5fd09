#include "second_engine/AssetModule/Module/AExJson.h"

namespace YM {

bool AExJson::Save(Archive& ar) {
    if (!IsValid()) {
        LogSystem::OutputToConsole(LogSystem::Warn, "AExJson Save Failed, Root Is Invalid !");
        return false;
    }
    AContext out;
    out.version = VERSION;
    AContext::WriteFileHeader(ar, "ym_json");
    io::Put<uint32_t>(ar, VERSION);
    root.Serialize(ar, out);
    LogSystem::OutputToConsole(LogSystem::Info, "AExJson Save Success!");
    return true;
}

bool AExJson::Load(Archive& ar) {
    root = AValue();
    if (!AContext::CheckFileHeader(ar, "ym_json")) {
        LogSystem::OutputToConsole(LogSystem::Error, "AExJson Load Failed: Format Error!");
        return false;
    }
    context = AContext();
    context.version = io::Get<uint32_t>(ar);
    root.Deserialize(ar, context);
    if (!FinishLoad(ar)) {
        root = AValue();
        return false;
    }
    LogSystem::OutputToConsole(LogSystem::Info, "AExJson Load Success!");
    return true;
}

}  // namespace YM
