#pragma once
// Room carrier/protection/stealth: stealth items: one payload of items spread over the picture under one password.

#include "stego/HillCost.h"
#include "stego/UsableMask.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quillmere {

struct StealthPictureView;

// The samples a pixel payload lives in. A ±1 change means something only
// where the value is a level: the colour bytes of a colour picture, the grey
// level of a grey one (each change applied to its pixel's three bytes, so that
// the picture stays grey), or a 16-bit file's own samples (the 8-bit buffer
// follows their reduction).
enum class StealthDomainKind
{
    ColourBytes,
    GreyPlane,
    Samples16,
};

// Whether every pixel of the picture has blue = green = red. The rule is the
// same whatever file the picture came from, and an embedding in the grey plane
// keeps it true, so a reader finds the domain the writer chose.
[[nodiscard]] bool StealthPictureGrey(const StealthPictureView& picture);

// The domains a reader tries, in order; hiding and erasing use the first.
// 16-bit samples first where the file has them, then the grey plane for a
// grey picture, then the colour bytes.
struct StealthDomainOrder
{
    StealthDomainKind kinds[3] = {};
    std::size_t count = 0;
};
[[nodiscard]] StealthDomainOrder StealthDomainsOf(const StealthPictureView& picture);

// One domain of a picture: its values (one byte each: a grey level, a 16-bit
// sample's low byte, or the colour byte itself), the usable mask over them and
// the costs' source. The costs always come from the 8-bit picture as the view
// shows it, whatever the values are.
class CStealthDomain
{
public:
    // Builds domain `kind` of `picture`, its values taken from `bytes` and
    // `samples16` where given (the copies an embedding changes) and from the
    // view otherwise. False without memory, or for Samples16 without samples.
    [[nodiscard]] bool Build(StealthDomainKind kind, const StealthPictureView& picture, std::uint8_t* bytes,
                             const std::uint16_t* samples16);

    [[nodiscard]] StealthDomainKind Kind() const { return m_kind; }
    [[nodiscard]] const std::uint8_t* Values() const { return m_pRead; }
    // Null when built without `bytes`: a read-only domain.
    [[nodiscard]] std::uint8_t* WritableValues() { return m_pWrite; }
    [[nodiscard]] std::size_t Size() const { return m_nSize; }
    [[nodiscard]] const CUsableMask& Usable() const { return m_usable; }
    [[nodiscard]] CHillCost Costs(unsigned threads) const { return CHillCost(m_pBasis, m_layout, &m_usable, threads); }
    [[nodiscard]] const std::uint8_t* Basis() const { return m_pBasis; }
    [[nodiscard]] std::size_t RowValues() const { return m_layout.width * m_layout.channels; }

    // Carries the changed values into `bytes` (all three bytes of a grey
    // pixel) and `samples16` (the 8-bit bytes set to the changed samples'
    // reduction). A colour-byte domain changed `bytes` itself.
    void Apply(std::uint8_t* bytes, std::uint16_t* samples16) const;

private:
    StealthDomainKind m_kind = StealthDomainKind::ColourBytes;
    std::size_t m_nSize = 0;
    std::size_t m_nStride = 0; // 16-bit samples a pixel in the file's layout (1 or 3)
    const std::uint8_t* m_pRead = nullptr;
    std::uint8_t* m_pWrite = nullptr;
    const std::uint8_t* m_pBasis = nullptr;
    PlaneLayout m_layout;
    CUsableMask m_usable;
    std::vector<std::uint8_t> m_values; // the values, unless they are the colour bytes themselves
    std::vector<std::uint8_t> m_basis;  // the grey plane the costs come from, when one is needed
};

} // namespace quillmere
