#include "carrier/protection/stealth/StealthDomain.h"

#include "carrier/protection/stealth/StealthPicture.h"

#include <new>

namespace quillmere {

namespace {

// A 16-bit sample's 8-bit value, as the PNG reader reduces it: round(v x 255 / 65535).
constexpr std::uint8_t Reduce16(std::uint32_t v)
{
    return static_cast<std::uint8_t>((v * 255U + 32767U) / 65535U);
}

std::size_t PixelsOf(const StealthPictureView& picture)
{
    return picture.size / 3;
}

// Channels of the 16-bit samples: one a pixel (grey files) or three; 0 when they do not fit the picture.
std::size_t Channels16(const StealthPictureView& picture)
{
    const std::size_t pixels = PixelsOf(picture);
    if (picture.samples16 == nullptr || pixels == 0) {
        return 0;
    }
    if (picture.samples16Count == pixels) {
        return 1;
    }
    return picture.samples16Count == picture.size ? 3 : 0;
}

// Whether a 16-bit colour file's every pixel has equal samples: a grey picture
// stored as colour, whose payload then takes one sample a pixel as well.
bool GreySamples16(const std::uint16_t* samples, std::size_t count)
{
    for (std::size_t at = 0; at + 2 < count; at += 3) {
        if (samples[at] != samples[at + 1] || samples[at] != samples[at + 2]) {
            return false;
        }
    }
    return true;
}

bool GreyPlane(const std::uint8_t* bytes, std::size_t pixels, std::vector<std::uint8_t>& plane)
{
    try {
        plane.resize(pixels);
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (std::size_t p = 0; p < pixels; ++p) {
        plane[p] = bytes[3 * p];
    }
    return true;
}

} // namespace

bool StealthPictureGrey(const StealthPictureView& picture)
{
    const std::uint8_t* bytes = picture.bytes;
    for (std::size_t at = 0; at + 2 < picture.size; at += 3) {
        if (bytes[at] != bytes[at + 1] || bytes[at] != bytes[at + 2]) {
            return false;
        }
    }
    return picture.size >= 3;
}

StealthDomainOrder StealthDomainsOf(const StealthPictureView& picture)
{
    StealthDomainOrder order;
    if (Channels16(picture) != 0) {
        order.kinds[order.count++] = StealthDomainKind::Samples16;
    }
    if (StealthPictureGrey(picture)) {
        order.kinds[order.count++] = StealthDomainKind::GreyPlane;
    }
    order.kinds[order.count++] = StealthDomainKind::ColourBytes;
    return order;
}

bool CStealthDomain::Build(StealthDomainKind kind, const StealthPictureView& picture, std::uint8_t* bytes,
                           const std::uint16_t* samples16)
{
    m_kind = kind;
    const std::size_t pixels = PixelsOf(picture);
    std::size_t channels = 3;
    switch (kind) {
    case StealthDomainKind::ColourBytes:
        m_pRead = bytes != nullptr ? bytes : picture.bytes;
        m_pWrite = bytes;
        m_pBasis = picture.bytes;
        break;
    case StealthDomainKind::GreyPlane:
        channels = 1;
        if (!GreyPlane(bytes != nullptr ? bytes : picture.bytes, pixels, m_values) ||
            !GreyPlane(picture.bytes, pixels, m_basis)) {
            return false;
        }
        break;
    case StealthDomainKind::Samples16: {
        m_nStride = Channels16(picture);
        if (m_nStride == 0) {
            return false;
        }
        // The view's samples decide, as the picture's bytes do for the grey plane: the embedding keeps them grey.
        channels = m_nStride == 3 && GreySamples16(picture.samples16, picture.samples16Count) ? 1 : m_nStride;
        const std::uint16_t* samples = samples16 != nullptr ? samples16 : picture.samples16;
        try {
            m_values.resize(pixels * channels);
        } catch (const std::bad_alloc&) {
            return false;
        }
        const std::size_t step = m_nStride / channels;
        for (std::size_t i = 0; i < m_values.size(); ++i) {
            m_values[i] = static_cast<std::uint8_t>(samples[i * step] & 0xFFU);
        }
        // The costs see the picture as shown: its 8-bit reduction.
        if (channels == 1 && !GreyPlane(picture.bytes, pixels, m_basis)) {
            return false;
        }
        m_pBasis = channels == 1 ? m_basis.data() : picture.bytes;
        break;
    }
    }
    if (kind != StealthDomainKind::ColourBytes) {
        m_pRead = m_values.data();
        m_pWrite = bytes != nullptr ? m_values.data() : nullptr;
        if (kind == StealthDomainKind::GreyPlane) {
            m_pBasis = m_basis.data();
        }
    }
    m_nSize = pixels * channels;
    m_layout = PlaneLayout{picture.width, picture.height, channels};
    if (!m_usable.Reset(m_nSize, true)) {
        return false;
    }
    if (picture.alpha != nullptr) {
        for (std::size_t p = 0; p < pixels; ++p) {
            if (picture.alpha[p] == 0) {
                for (std::size_t c = 0; c < channels; ++c) {
                    m_usable.Set(channels * p + c, false);
                }
            }
        }
    }
    return true;
}

void CStealthDomain::Apply(std::uint8_t* bytes, std::uint16_t* samples16) const
{
    if (m_kind == StealthDomainKind::GreyPlane) {
        for (std::size_t p = 0; p < m_nSize; ++p) {
            if (bytes[3 * p] != m_values[p]) {
                bytes[3 * p] = bytes[3 * p + 1] = bytes[3 * p + 2] = m_values[p];
            }
        }
        return;
    }
    if (m_kind != StealthDomainKind::Samples16 || samples16 == nullptr) {
        return;
    }
    const std::size_t channels = m_layout.channels;
    const std::size_t step = m_nStride / channels;
    for (std::size_t i = 0; i < m_nSize; ++i) {
        const auto sample = static_cast<std::uint16_t>((samples16[i * step] & 0xFF00U) | m_values[i]);
        if (sample == samples16[i * step]) {
            continue;
        }
        // A grey pixel's samples (one, or three equal ones) and bytes all take the change.
        for (std::size_t k = 0; k < step; ++k) {
            samples16[i * step + k] = sample;
        }
        const std::uint8_t reduced = Reduce16(sample);
        if (channels == 3) {
            bytes[i] = reduced;
        } else {
            bytes[3 * i] = bytes[3 * i + 1] = bytes[3 * i + 2] = reduced;
        }
    }
}

} // namespace quillmere
