#include "bench/detector/FeatureSet.h"

#include "bench/detector/RichFeatures.h"
#include "bench/detector/SpamFeatures.h"
#include "bench/detector/SrmFeatures.h"

namespace quillmere::detector {

const char* FeatureSetName(FeatureSet set)
{
    switch (set) {
    case FeatureSet::Spam:
        return "SPAM";
    case FeatureSet::SpamRich:
        return "SPAM+rich";
    case FeatureSet::SpamRichSrm:
        return "+SRM";
    case FeatureSet::SpamRichSrmRgb:
        return "+SRM+RGB";
    }
    return "?";
}

std::size_t FeatureCount(FeatureSet set)
{
    switch (set) {
    case FeatureSet::Spam:
        return SPAM_FEATURES;
    case FeatureSet::SpamRich:
        return SPAM_FEATURES + RICH_FEATURES;
    case FeatureSet::SpamRichSrm:
        return SPAM_FEATURES + RICH_FEATURES + SRM_FEATURES;
    case FeatureSet::SpamRichSrmRgb:
        return SPAM_FEATURES + RICH_FEATURES + SRM_FEATURES + SRM_COLOUR_FEATURES;
    }
    return 0;
}

void ExtractFeatures(const CropImage& picture, FeatureSet set, std::vector<double>& features)
{
    features.clear();
    features.reserve(FeatureCount(set));
    AppendSpamFeatures(picture, features);
    if (set == FeatureSet::Spam) {
        return;
    }
    AppendRichFeatures(picture, features);
    if (set == FeatureSet::SpamRich) {
        return;
    }
    std::vector<double> colour;
    AppendSrmFeatures(picture, nullptr, features, colour);
    if (set == FeatureSet::SpamRichSrmRgb) {
        features.insert(features.end(), colour.begin(), colour.end());
    }
}

} // namespace quillmere::detector
