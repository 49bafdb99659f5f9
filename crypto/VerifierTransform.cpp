#include "crypto/VerifierTransform.h"

#include "crypto/BigInt.h"
#include "crypto/CBigInt.h"

namespace quillmere {

// X = 65537 and N = 2^127 - 1. N is odd, above every password block (which is
// below 2^120) and at most 2^127, so every verifier fits 16 bytes. Changing
// either value makes every stored verifier unmatchable.
const std::uint8_t kVerifierKey[3] = {0x01, 0x00, 0x01};
const std::uint8_t kVerifierModulus[16] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                           0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F};

CVerifierTransform theVerifier;

int CVerifierTransform::Apply(const std::uint8_t* xBytes, int xLength, const std::uint8_t* nBytes, int nLength,
                              const std::uint8_t* mBytes, int mLength, std::uint8_t* out, int outCapacity) const
{
    const CBigInt x(xBytes, xLength);
    const CBigInt n(nBytes, nLength);
    const CBigInt m(mBytes, mLength);
    const std::int32_t odd = zsmod(m.Get(), 2);
    const CBigInt exponent = x * 2;
    CBigInt r;
    if (zjacobi(m.Get(), n.Get()) == 1) {
        // M itself is the base: the caller guarantees M < N.
        zexpmod(m.Get(), exponent.Get(), n.Get(), r.Ref());
    } else {
        const CBigInt u = (x * m) % n;
        CBigInt w;
        zexpmod(u.Get(), exponent.Get(), n.Get(), w.Ref());
        r = (w * x) % n;
    }
    const CBigInt v = r * 2 + odd;
    const std::int32_t length = (v.BitLength() + 7) / 8;
    if (length > outCapacity) {
        return 0;
    }
    v.ToBytes(out, length);
    return 1;
}

} // namespace quillmere
