#include "effect/Features/Brush2D/Brush2DParser.h"

#include "effect/effect_framework/protocol/ParserFactory.h"

namespace VQE {

bool Brush2DParser::registerParser() {
    ParserFactory::registerParser(PARSER_NAME, [] { return new Brush2DParser(); });
    return true;
}

}  // namespace VQE
