#pragma once
// Room analysis: what an examiner finds: blind tests, the estimate of the used share, the verdict.

#include <cstdint>

namespace quillmere {

// The centre of mass of a histogram's characteristic function (Harmsen,
// Pearlman): the magnitudes |H(k)| of the histogram's discrete Fourier
// transform weighted by frequency k = 1 … 128. Adding ±1 noise convolves
// the histogram with a small kernel, which damps the high frequencies, so
// the centre of mass falls. 0 for an empty histogram.
[[nodiscard]] double HistogramCentreOfMass(const std::uint64_t (&histogram)[256]);

// Ker's calibration: the centre of mass of the picture's histogram over that
// of the picture halved in each direction (2 × 2 blocks averaged), which
// averages most of added noise away: the ratio falls where ±1 noise was
// added. Natural pictures differ widely (about 0.7 to 1.7 on the test
// photographs), so the ratio compares a picture with itself, not with a
// fixed threshold. 1 (no evidence) when either histogram is empty.
[[nodiscard]] double CalibratedCentreOfMass(const std::uint64_t (&histogram)[256], const std::uint64_t (&halved)[256]);

} // namespace quillmere
