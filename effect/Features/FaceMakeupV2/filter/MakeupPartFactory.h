#pragma once
// Part types of a makeup package: the part filter made for each type, the
// prefix of its intensity keys and the types that draw in place.
//
// A part class enters the factory with one line in the table of
// MakeupPartFactory.cpp; types without a class yield no part (logged).

#include <functional>
#include <string>

#include "effect/Features/FaceMakeupV2/param/MakeupPartType.h"

namespace VQE {

class MakeupBaseV2Filter;

namespace MakeupV2 {

using MakeupPartCreator = std::function<MakeupBaseV2Filter*()>;

// Adds (or replaces) the part class made for a type; for classes that live
// outside this module's table, and for tests.
void registerMakeupPart(MakeupPartType type, MakeupPartCreator creator);
// Drops every registration made with registerMakeupPart: the part classes
// of the table are made again and other types yield no part.
void restoreMakeupParts();

// The type number of a part type string; 0 (logged) for an unknown one.
MakeupPartType string2Enum(const std::string& type);
// A new part filter of the type, or null (logged) when none exists for it.
MakeupBaseV2Filter* createFilterByType(const std::string& type);
// The main intensity-key prefix of the type; empty for types without one.
std::string translateFilterType(const std::string& type);
// The second prefix some types also take their per-face opacities under;
// empty for the others.
std::string secondaryPrefix(const std::string& type);
// Types whose parts leave the image in the buffer's input texture themselves.
bool isInPlaceType(int type);

}  // namespace MakeupV2
}  // namespace VQE
