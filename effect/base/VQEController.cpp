#include "effect/base/VQEController.h"

#include "effect/base/VQEContext.h"

namespace VQE {

VQEController::VQEController() : m_context(new VQEContext(this)) {}

VQEController::~VQEController() { delete m_context; }

double VQEController::updateAlgorithmResult(VRC::CBundle&, double time) { return time; }

}  // namespace VQE
