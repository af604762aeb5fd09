#pragma once
// Joins the effect layer's scripting to the scene engine's script host: the
// engine's interpreters open the effect's script modules (Calvorine, cjson
// and, when enabled, the socket core), and an effect handle whose engine
// instance is current borrows that instance's interpreter.  Run once, before
// the first engine instance is made (the library's initialiser does).

namespace VQE {

void registerEngineScriptHost();

}  // namespace VQE
