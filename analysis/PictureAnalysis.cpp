#include "analysis/PictureAnalysis.h"

#include "carrier/Carrier.h"
#include "carrier/items/HiddenItem.h"

#include <cmath>

namespace quillmere {

namespace {

AnalysisVerdict Judge(const CarrierFindings& findings, const BlindAnalysis& blind)
{
    if (findings.carrier && findings.items > 0) {
        return AnalysisVerdict::ItemsFound;
    }
    if (!blind.judged) {
        return AnalysisVerdict::TooSmall;
    }
    return blind.estimatedUsedFraction >= ANALYSIS_LIKELY_FRACTION ? AnalysisVerdict::DataLikely
                                                                   : AnalysisVerdict::NothingFound;
}

} // namespace

CarrierFindings InspectCarrier(const CCarrier& carrier)
{
    CarrierFindings findings;
    if (!carrier.IsLoaded()) {
        return findings;
    }
    findings.carrier = carrier.DigestValid();
    findings.items = carrier.ItemCount();
    for (std::uint32_t i = 0; i < findings.items; ++i) {
        findings.sealed += carrier.Item(i).m_protection == ItemProtection::Sealed ? 1u : 0u;
    }
    findings.usedBytes = carrier.UsedBytes();
    findings.dataEnd = carrier.DataEnd();
    findings.bufferSize = carrier.BufferSize();
    findings.jpeg = carrier.Jpeg() != nullptr;
    return findings;
}

bool AnalysePixels(const CarrierFindings& findings, const PixelBuffer& pixels, PictureAnalysis& analysis)
{
    analysis = PictureAnalysis{};
    if (!RunBlindTests(pixels, analysis.blind)) {
        return false;
    }
    analysis.findings = findings;
    analysis.verdict = Judge(analysis.findings, analysis.blind);
    return true;
}

bool AnalysePicture(const CCarrier& carrier, PictureAnalysis& analysis)
{
    analysis = PictureAnalysis{};
    // A JPEG's pixels are the caller's to decode (CCarrier::EnsurePixels).
    if (!carrier.IsLoaded() || carrier.Buffer() == nullptr || carrier.Width() <= 0 || carrier.Height() <= 0) {
        return false;
    }
    const PixelBuffer pixels{carrier.Buffer(), static_cast<std::uint32_t>(carrier.Width()),
                             static_cast<std::uint32_t>(carrier.Height())};
    return AnalysePixels(InspectCarrier(carrier), pixels, analysis);
}

std::string FindingsText(const CarrierFindings& findings)
{
    if (findings.jpeg) {
        return "does not apply to a JPEG (Quillmere's items in pixels need a lossless picture)";
    }
    if (!findings.carrier) {
        return "no (the digest does not match)";
    }
    return "yes, the digest matches: " + std::to_string(findings.items) + (findings.items == 1 ? " item" : " items") +
           " (" + std::to_string(findings.sealed) + " sealed), " + std::to_string(findings.usedBytes) + " bytes used";
}

std::string DecodedPixelsNote(const PictureAnalysis& analysis)
{
    if (!analysis.findings.jpeg) {
        return {};
    }
    return "The blind tests ran on the JPEG's decoded pixels, which tell nothing about stealth items in its "
           "coefficients.";
}

std::string VerdictText(const PictureAnalysis& analysis)
{
    switch (analysis.verdict) {
    case AnalysisVerdict::ItemsFound:
        return "Quillmere items found (certain)";
    case AnalysisVerdict::DataLikely: {
        const long percent = std::lround(analysis.blind.estimatedUsedFraction * 100.0);
        return "hidden data likely (about " + std::to_string(percent) + " % of the picture)";
    }
    case AnalysisVerdict::TooSmall:
        return "too small to judge";
    case AnalysisVerdict::NothingFound:
        break;
    }
    return "nothing found by these tests";
}

std::string VerdictNote(const PictureAnalysis& analysis)
{
    switch (analysis.verdict) {
    case AnalysisVerdict::ItemsFound:
        return "The picture's digest matches and its directory lists items: anyone with Quillmere can see "
               "that they are there, though not what they hold.";
    case AnalysisVerdict::DataLikely:
        return "The low bits of the picture's colour bytes read as written from the start on; the tests cannot "
               "tell who wrote them or what they hold.";
    case AnalysisVerdict::TooSmall:
        return "The blind tests need a picture of at least 4096 pixels; this one has fewer.";
    case AnalysisVerdict::NothingFound:
        if (analysis.findings.carrier) {
            // Saved by Quillmere with no items: that alone shows, whatever the tests say.
            return "The picture's digest matches: Quillmere saved it, with no items. Beyond that, nothing found "
                   "does not promise that nothing is hidden: a little data, or data hidden by adaptive methods "
                   "such as stealth embedding, can pass these tests unseen.";
        }
        break;
    }
    return "This does not promise that nothing is hidden: a little data, or data hidden by adaptive methods "
           "such as stealth embedding, can pass these tests unseen.";
}

} // namespace quillmere
