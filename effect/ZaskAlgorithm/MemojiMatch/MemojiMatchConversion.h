#pragma once
// Conversions of the memoji-match node's result: into the effect record,
// into the JSON text the host receives when a scan completes, and the parser
// of the feature catalogue the node loads.

#include <string>
#include <vector>

#include "algorithm_graph/Algorithm/MemojiMatch/MemojiMatchBuffer.h"

struct algorithm_result_memoji_match;

namespace VQE {

// One item of the catalogue's "settings" on its way into a table.
struct MemojiMatchFeatureInfoItem {
    std::string keyName;
    std::string featureType;
    std::vector<float> values;
    std::string shortName;  // the key name without the type and its separator
};

// Fills the record from the node's buffer; nothing without both, or without
// the buffer's resource and embedding information.
void convertMemojiResultFromZaskToEffect(algorithm_result_memoji_match* record, const Zask::MemojiMatchBuffer* buffer);
// The record's features as one unformatted JSON object.
void convertResultToJson(const algorithm_result_memoji_match& record, std::string& out);
void convertZaskMemojiResultToJson(std::string& out, const Zask::MemojiMatchBuffer* buffer);

// The eight category tables of a catalogue text ("hair", "glasses", "beard",
// "brow", "eye", "mouth", "mcolor", "scolor").  False with `error` set when
// the text is no JSON or has no "settings" array.  The walk stops at the
// first item without "feature_type", "key_name" or "values"; items of
// another type, or whose key name is too short for its prefix, are skipped.
// Release the tables with Zask::freeMemojiFeatureTables.
bool parseMemojiFeatureJson(Zask::MemojiFeatureTable* out[Zask::kMemojiFeatureCategories], const std::string& text,
                            std::string& error);

}  // namespace VQE
