#pragma once

#include "bench/detector/CropImage.h"

#include <cstddef>
#include <vector>

namespace quillmere::detector {

// The full spatial rich model, in colour. Five residual families (first,
// second and third order differences, the 3x3 and 5x5 edge halves with their
// full "square" kernels), each in every direction it has; 106 submodels take
// single residuals or the minimum and maximum over sets of directions. Every
// submodel is quantised with steps q * c (c the family's centre weight, q 1,
// 1.5 and 2; the first order only 1 and 2), truncated to [-2, 2] and counted
// as co-occurrences of four values along rows and columns. A row and its
// reverse are one class; a single residual's row and its negation too (169
// classes), a minimum's row and the negated maximum's one (325 classes). The
// three colour channels share each histogram: 34,671 features, each submodel
// normalised to sum 1.
//
// The colour part follows: per submodel and step, the red, green and blue
// values at one pixel as one triple, a triple and its negation as one class
// (63 classes): 7,749 features. Photographs' channels move together, and
// independent changes in each break that.
//
// With `changeProbabilities` (one per colour byte, in the picture's layout),
// each co-occurrence counts the largest change probability among its four
// pixels instead of 1, and each triple the largest of its three bytes: the
// detector then looks where the embedding is likely to have changed
// something (selection-channel aware). Without, every count is 1.
constexpr std::size_t SRM_FEATURES = 34671;
constexpr std::size_t SRM_COLOUR_FEATURES = 7749;

void AppendSrmFeatures(const CropImage& picture, const std::vector<float>* changeProbabilities,
                       std::vector<double>& spatial, std::vector<double>& colour);

} // namespace quillmere::detector
