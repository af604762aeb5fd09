#pragma once
// Routes engine-log lines into the effect framework's logger callbacks.
//
// Installed as the engine log's file-log callback: each delivered engine line
// reaches VQELog::bufExtPrint with its mapped level (an engine error arrives
// as level 6 and the app's callbacks see 0).  No threshold of the effect
// logger applies; the engine log's own level has already filtered the line.

namespace LustrinEngine {

void installEngineLogBridge();
void removeEngineLogBridge();

}  // namespace LustrinEngine
