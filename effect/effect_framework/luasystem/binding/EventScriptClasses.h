#pragma once
// The event system's part of the script module: the event records, the script
// host base with its timer methods, and the event code constants.

namespace VQE {
namespace script {
// Called once by the module's own registration.
void registerEventScriptClasses();
}  // namespace script
}  // namespace VQE
