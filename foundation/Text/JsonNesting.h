#pragma once
// How deeply a JSON text nests arrays and objects, found without parsing it.
//
// Outside JSON (host property values, script lines) can nest far deeper than
// any reader of it needs, and a recursive parser or a recursive walk over the
// parsed tree would run out of stack.  Readers measure the text first and
// refuse it when it nests deeper than they accept.

#include <cstddef>

namespace VQEBasic {

// The deepest nesting of "[" and "{" in the first `length` bytes of `text`
// (brackets inside strings do not count); the scan stops early and answers
// `limit` + 1 once the nesting passes `limit`.  Malformed text is measured as
// far as it goes: the parser that follows judges it.
size_t jsonNestingDepth(const char* text, size_t length, size_t limit);

}  // namespace VQEBasic
