#pragma once

#include "bench/detector/CropImage.h"

#include <cstddef>
#include <vector>

namespace quillmere::detector {

// The feature vectors the classifier can be trained on. Each set's vector
// begins with the one of the set before it, so a run computes the widest once.
enum class FeatureSet
{
    Spam,           // SPAM alone
    SpamRich,       // SPAM followed by the small rich-model set
    SpamRichSrm,    // then the full spatial rich model (SrmFeatures.h)
    SpamRichSrmRgb, // then its colour part
};

[[nodiscard]] const char* FeatureSetName(FeatureSet set);
[[nodiscard]] std::size_t FeatureCount(FeatureSet set);
// Replaces `features` by the picture's feature vector of `set`.
void ExtractFeatures(const CropImage& picture, FeatureSet set, std::vector<double>& features);

} // namespace quillmere::detector
