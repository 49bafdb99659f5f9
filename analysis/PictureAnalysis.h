#pragma once
// Room analysis: what an examiner finds: blind tests, the estimate of the used share, the verdict.

#include "analysis/BlindTests.h"

#include <cstdint>
#include <string>

namespace quillmere {

class CCarrier;

// What the format itself tells, with certainty, of a loaded picture.
struct CarrierFindings
{
    bool carrier = false;        // the digest matches: Quillmere saved it
    std::uint32_t items = 0;     // the directory's entries
    std::uint32_t sealed = 0;    // ... of them sealed
    std::uint32_t usedBytes = 0; // hidden bytes the items take, as `info` counts them
    std::uint32_t dataEnd = 0;   // buffer offset just past the last item
    std::uint32_t bufferSize = 0;
    // The picture is a JPEG: the format's layout lies in exact pixels, which
    // a JPEG does not keep, so none of the above applies to it.
    bool jpeg = false;
};

enum class AnalysisVerdict
{
    ItemsFound,   // the format shows items: certain
    DataLikely,   // the blind tests see written low bits
    NothingFound, // neither
    TooSmall,     // no items, and too few pixels for the blind tests
};

// The smallest estimated used fraction that reads as hidden data: natural
// photographs stay well below it.
constexpr double ANALYSIS_LIKELY_FRACTION = 0.05;

struct PictureAnalysis
{
    CarrierFindings findings;
    BlindAnalysis blind; // from the pixels alone, never from the findings
    AnalysisVerdict verdict = AnalysisVerdict::NothingFound;
};

// Analyses a loaded carrier: its directory as the format shows it, and the
// blind tests over its pixel buffer. False when nothing is loaded, its pixels
// are not decoded (a JPEG before CCarrier::EnsurePixels) or the blind tests
// could not run (memory).
[[nodiscard]] bool AnalysePicture(const CCarrier& carrier, PictureAnalysis& analysis);

// The same in two halves, for a caller that analyses a copy of the pixels
// on another thread while the carrier stays with its owner: what the format
// shows (empty when nothing is loaded), then the blind tests and the verdict.
[[nodiscard]] CarrierFindings InspectCarrier(const CCarrier& carrier);
[[nodiscard]] bool AnalysePixels(const CarrierFindings& findings, const PixelBuffer& pixels, PictureAnalysis& analysis);

// What the format shows, in a few words: "yes, the digest matches: N items
// (S sealed), B bytes used", "no (the digest does not match)", or for a JPEG
// that the question does not apply.
[[nodiscard]] std::string FindingsText(const CarrierFindings& findings);
// For a JPEG, one sentence saying that the blind tests saw its decoded
// pixels, which tell nothing of stealth items in its coefficients; empty
// for other pictures.
[[nodiscard]] std::string DecodedPixelsNote(const PictureAnalysis& analysis);

// The verdict in plain words: "Quillmere items found (certain)", "hidden
// data likely (about N % of the picture)", "nothing found by these tests",
// "too small to judge".
[[nodiscard]] std::string VerdictText(const PictureAnalysis& analysis);
// One sentence on what the verdict rests on, and for "nothing found" what it does not promise.
[[nodiscard]] std::string VerdictNote(const PictureAnalysis& analysis);

} // namespace quillmere
