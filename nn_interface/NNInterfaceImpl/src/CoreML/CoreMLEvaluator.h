#pragma once
// What makes the CoreML stand-in compute: its models carry a model container
// of this facade, and the evaluator installed here runs it on the CPU back
// end.  Multi-array features are taken in their row-major order as
// (batch, channels, height, width) of the network blob; image features are
// BGRA pixel buffers whose bytes feed (or receive, clamped to 0..255) the
// blob's first channels in B, G, R, A order.
namespace VEXONN {

// Installs the evaluator into the stand-in; runs once, later calls do nothing.
void InstallCoreMLEvaluator();

}  // namespace VEXONN
