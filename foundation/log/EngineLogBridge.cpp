#include "foundation/log/EngineLogBridge.h"

#include "foundation/log/LELogSystem.h"
#include "foundation/log/VQELog.h"

namespace LustrinEngine {

void installEngineLogBridge() {
    LELogSystem::instance()->SetLogFileFuncCaller([](int level, const char* line) {
        VQEBasic::VQELog::GetSingleton()->bufExtPrint(level, line);
    });
}

void removeEngineLogBridge() { LELogSystem::instance()->SetLogFileFuncCaller(nullptr); }

}  // namespace LustrinEngine
