// The cipher service, the verifier transform and the big integers, each checked
// against an independent implementation: OpenSSL for AES, GMP for the numbers.
//
// Input: an operation byte (value mod 3: cipher calls, verifier, big integers),
// then that operation's arguments, read as the code below says.

#include "crypto/AesCipher.h"
#include "crypto/BigInt.h"
#include "crypto/FatalError.h"
#include "crypto/VerifierTransform.h"
#include "fuzz/FuzzSupport.h"

#include <gmp.h>
#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace quillmere;
using quillmere::fuzz::Check;

namespace {

// ---------------------------------------------------------------- helpers --

int HexValue(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

class CMpz
{
public:
    CMpz() { mpz_init(m_z); }
    ~CMpz() { mpz_clear(m_z); }
    CMpz(const CMpz&) = delete;
    CMpz& operator=(const CMpz&) = delete;
    mpz_ptr get() { return m_z; }
    mpz_srcptr get() const { return m_z; }

private:
    mpz_t m_z;
};

void MpzFromBytes(mpz_ptr z, const std::vector<std::uint8_t>& bytes)
{
    mpz_import(z, bytes.size(), -1, 1, 0, 0, bytes.data());
}

// Owns one big-integer variable of the library under test.
class CZ
{
public:
    CZ() = default;
    ~CZ() { zfree(m_n); }
    CZ(const CZ&) = delete;
    CZ& operator=(const CZ&) = delete;
    ZNumber m_n = nullptr;
};

// The representation the library documents: |n| limbs in use, each below 2^30,
// the top one non-zero unless the number is zero, no negative zero, and the
// capacity in the header word at least the limbs in use.
void CheckCanonical(ZNumber a)
{
    if (a == nullptr) {
        return;
    }
    const std::int32_t n = a[0];
    const std::int32_t used = n < 0 ? -n : n;
    Check(used >= 1, "a number has no limbs");
    Check(a[-1] / 2 >= used, "a number uses more limbs than its capacity");
    for (std::int32_t i = 1; i <= used; ++i) {
        Check(a[i] >= 0 && a[i] < kZRadix, "a limb is out of range");
    }
    Check(used == 1 || a[used] != 0, "a number has a leading zero limb");
    Check(!(n < 0 && used == 1 && a[1] == 0), "a number is negative zero");
}

void ToMpz(ZNumber a, mpz_ptr z)
{
    CheckCanonical(a);
    if (a == nullptr) {
        mpz_set_ui(z, 0);
        return;
    }
    const std::int32_t n = a[0];
    const std::int32_t used = n < 0 ? -n : n;
    mpz_set_ui(z, 0);
    for (std::int32_t i = used; i >= 1; --i) {
        mpz_mul_2exp(z, z, kZRadixBits);
        mpz_add_ui(z, z, static_cast<unsigned long>(a[i]));
    }
    if (n < 0) {
        mpz_neg(z, z);
    }
}

void FromMpz(mpz_srcptr z, ZNumber& a)
{
    std::vector<std::uint8_t> bytes((mpz_sizeinbase(z, 2) + 7) / 8 + 1, 0);
    std::size_t count = 0;
    mpz_export(bytes.data(), &count, -1, 1, 0, 0, z);
    zfrombytes(bytes.data(), static_cast<std::int32_t>(count), a);
    if (mpz_sgn(z) < 0) {
        zsmul(a, -1, a);
    }
}

void ExpectEqual(ZNumber a, mpz_srcptr expected, const char* what)
{
    CMpz actual;
    ToMpz(a, actual.get());
    if (mpz_cmp(actual.get(), expected) != 0) {
        gmp_fprintf(stderr, "got      %Zx\nexpected %Zx\n", actual.get(), expected);
        fuzz::Fail(what);
    }
}

// A signed number of up to maxBytes bytes.
void ReadNumber(fuzz::CInputReader& input, std::size_t maxBytes, mpz_ptr z)
{
    const std::uint8_t head = input.Byte();
    const std::vector<std::uint8_t> bytes = input.Bytes(input.Byte() % (maxBytes + 1));
    MpzFromBytes(z, bytes);
    if (head & 1) {
        mpz_neg(z, z);
    }
}

// ---------------------------------------------------------------- cipher --

const EVP_CIPHER* OpensslCipher(std::uint8_t mode, int keyLength)
{
    switch (mode) {
    case CHAIN_ECB:
        return keyLength == 128 ? EVP_aes_128_ecb() : keyLength == 192 ? EVP_aes_192_ecb() : EVP_aes_256_ecb();
    case CHAIN_CBC:
        return keyLength == 128 ? EVP_aes_128_cbc() : keyLength == 192 ? EVP_aes_192_cbc() : EVP_aes_256_cbc();
    default:
        return keyLength == 128 ? EVP_aes_128_cfb1() : keyLength == 192 ? EVP_aes_192_cfb1() : EVP_aes_256_cfb1();
    }
}

std::vector<std::uint8_t> Openssl(std::uint8_t mode, int keyLength, const std::uint8_t* key, const std::uint8_t* iv,
                                  bool encrypt, const std::uint8_t* input, int length)
{
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    std::vector<std::uint8_t> output(static_cast<std::size_t>(length) + 16);
    int written = 0;
    Check(ctx && EVP_CipherInit_ex(ctx.get(), OpensslCipher(mode, keyLength), nullptr, key, iv, encrypt ? 1 : 0) == 1,
          "OpenSSL refused the key");
    EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
    Check(EVP_CipherUpdate(ctx.get(), output.data(), &written, input, length) == 1 && written == length,
          "OpenSSL failed to process the blocks");
    output.resize(static_cast<std::size_t>(length));
    return output;
}

// What the service is expected to hold, tracked from the calls made.
struct CipherModel
{
    int direction = 0;
    int keyLength = 0;
    std::array<std::uint8_t, 32> key{};
    bool keyUsable = false; // the last SetKey succeeded
    std::uint8_t mode = 0;
    std::array<std::uint8_t, 16> iv{};
    bool ivFresh = true; // no block operation since the IV was set
};

int ModelSetKey(CipherModel& model, std::uint8_t direction, int keyLength, const char* text)
{
    if (direction > 1) {
        return ERR_KEY_DIRECTION;
    }
    model.keyUsable = false;
    model.direction = direction;
    if (keyLength != 128 && keyLength != 192 && keyLength != 256) {
        return ERR_KEY_MATERIAL;
    }
    model.keyLength = keyLength;
    const std::size_t digits = static_cast<std::size_t>(keyLength / 4);
    if (text == nullptr || std::strlen(text) < digits) {
        return ERR_KEY_MATERIAL;
    }
    std::array<std::uint8_t, 32> key{};
    for (std::size_t i = 0; i < digits; i += 2) {
        const int high = HexValue(text[i]);
        const int low = HexValue(text[i + 1]);
        if (high < 0 || low < 0) {
            return ERR_KEY_MATERIAL;
        }
        key[i / 2] = static_cast<std::uint8_t>(high << 4 | low);
    }
    model.key = key;
    model.keyUsable = true;
    return 1;
}

int ModelSetMode(CipherModel& model, std::uint8_t mode, const char* text)
{
    if (mode < CHAIN_ECB || mode > CHAIN_CFB1) {
        return ERR_CIPHER_MODE;
    }
    model.mode = mode;
    model.ivFresh = true;
    if (text == nullptr) {
        return 1;
    }
    const std::size_t length = std::strlen(text);
    for (std::size_t i = 0; i < 32; i += 2) {
        // Never look past the terminating zero: it is itself an invalid digit.
        const int high = i < length ? HexValue(text[i]) : -1;
        const int low = i + 1 < length ? HexValue(text[i + 1]) : -1;
        if (high < 0 || low < 0) {
            return ERR_CIPHER_IV;
        }
        model.iv[i / 2] = static_cast<std::uint8_t>(high << 4 | low);
    }
    return 1;
}

void BlockOperation(CAesCipher& cipher, CipherModel& model, fuzz::CInputReader& input)
{
    const std::uint8_t flags = input.Byte();
    const bool encrypt = flags & 1;
    const bool inPlace = flags & 2;
    int lengthBits = static_cast<std::int16_t>(input.Int32() & 0xFFFF);
    if (lengthBits > 2048) {
        lengthBits %= 2049;
    }
    constexpr std::size_t kRoom = 256 + 16;
    std::vector<std::uint8_t> plain = input.Bytes(256);
    plain.resize(kRoom, 0xA5);
    std::vector<std::uint8_t> out = inPlace ? plain : std::vector<std::uint8_t>(kRoom, 0x5A);
    const std::vector<std::uint8_t> outBefore = out;

    const int result = encrypt ? cipher.EncryptBlocks(plain.data(), lengthBits, inPlace ? plain.data() : out.data())
                               : cipher.DecryptBlocks(plain.data(), lengthBits, inPlace ? plain.data() : out.data());
    if (inPlace) {
        out = plain;
    }
    const int blocks = lengthBits / 128;
    const std::size_t touched = blocks > 0 ? static_cast<std::size_t>(blocks) * 16 : 0;
    Check(std::equal(out.begin() + static_cast<std::ptrdiff_t>(touched), out.end(),
                     outBefore.begin() + static_cast<std::ptrdiff_t>(touched)),
          "a block operation wrote past the whole blocks of its length");
    if (result != blocks * 128) {
        Check(result == ERR_CIPHER_STATE, "a block operation returned an unexpected code");
        if (model.keyUsable && model.mode == CHAIN_ECB) {
            Check(encrypt ? model.direction == KEY_FOR_DECRYPT : model.direction == KEY_FOR_ENCRYPT,
                  "ECB refused a key made for its direction");
        }
        Check(std::equal(out.begin(), out.end(), outBefore.begin()), "a refused block operation wrote output");
        return;
    }
    if (model.mode == CHAIN_ECB && model.keyUsable) {
        Check(encrypt ? model.direction == KEY_FOR_ENCRYPT : model.direction == KEY_FOR_DECRYPT,
              "ECB ran with a key made for the other direction");
    }
    const bool comparable =
        model.keyUsable && blocks > 0 &&
        (model.mode == CHAIN_ECB || (model.ivFresh && (model.mode == CHAIN_CBC || model.direction == KEY_FOR_ENCRYPT)));
    model.ivFresh = false;
    if (!comparable) {
        return;
    }
    const std::uint8_t* original = inPlace ? outBefore.data() : plain.data();
    const std::vector<std::uint8_t> expected = Openssl(model.mode, model.keyLength, model.key.data(), model.iv.data(),
                                                       encrypt, original, static_cast<int>(touched));
    Check(std::equal(expected.begin(), expected.end(), out.begin()), "the cipher disagrees with OpenSSL");
}

void FuzzCipher(fuzz::CInputReader& input)
{
    CAesCipher cipher;
    CipherModel model;
    for (int step = 0; step < 6 && input.Remaining() > 0; ++step) {
        switch (input.Byte() % 3) {
        case 0: {
            const std::uint8_t d = input.Byte();
            const std::uint8_t direction = d < 0xF0 ? (d & 1) : d;
            const std::uint8_t l = input.Byte();
            const int lengths[] = {128, 192, 256};
            const int keyLength = l < 0xF0 ? lengths[l % 3] : static_cast<int>(input.Int32());
            const std::string text = input.Text(70);
            const char* key = (l & 8) && l >= 0xF0 ? nullptr : text.c_str();
            const int expected = ModelSetKey(model, direction, keyLength, key);
            Check(cipher.SetKey(direction, keyLength, key) == expected, "SetKey returned an unexpected code");
            break;
        }
        case 1: {
            const std::uint8_t m = input.Byte();
            const std::uint8_t mode = m % 5;
            const std::string text = input.Text(40);
            const char* iv = (m & 0x80) ? nullptr : text.c_str();
            const int expected = ModelSetMode(model, mode, iv);
            Check(cipher.SetMode(mode, iv) == expected, "SetMode returned an unexpected code");
            break;
        }
        default:
            BlockOperation(cipher, model, input);
            break;
        }
    }
}

// -------------------------------------------------------------- verifier --

void Export(mpz_srcptr z, std::vector<std::uint8_t>& bytes)
{
    std::size_t count = 0;
    std::fill(bytes.begin(), bytes.end(), 0);
    Check((mpz_sizeinbase(z, 2) + 7) / 8 <= bytes.size() || mpz_sgn(z) == 0, "export overflow in the harness");
    mpz_export(bytes.data(), &count, -1, 1, 0, 0, z);
}

void FuzzVerifier(fuzz::CInputReader& input)
{
    std::vector<std::uint8_t> x = input.Bytes(input.Byte() % 41);
    const std::size_t nLength = 1 + input.Byte() % 80;
    std::vector<std::uint8_t> n = input.Bytes(nLength);
    std::vector<std::uint8_t> m = input.Bytes(input.Byte() % 81);
    const std::uint8_t flags = input.Byte();
    const int capacity = input.Byte() % 100;

    // The documented preconditions: N odd and above 1, M below N.
    CMpz X, N, M;
    MpzFromBytes(X.get(), x);
    n.resize(nLength, 0);
    n[0] |= 1;
    MpzFromBytes(N.get(), n);
    if (mpz_cmp_ui(N.get(), 1) <= 0) {
        n[0] = 3;
        mpz_set_ui(N.get(), 3);
    }
    MpzFromBytes(M.get(), m);
    mpz_mod(M.get(), M.get(), N.get());
    m.assign(nLength + (flags & 3), 0);
    Export(M.get(), m);

    // The transform, computed independently.
    CMpz R, U, V;
    const int odd = mpz_odd_p(M.get()) ? 1 : 0;
    CMpz exponent;
    mpz_mul_2exp(exponent.get(), X.get(), 1);
    if (mpz_jacobi(M.get(), N.get()) == 1) {
        mpz_powm(R.get(), M.get(), exponent.get(), N.get());
    } else {
        mpz_mul(U.get(), X.get(), M.get());
        mpz_mod(U.get(), U.get(), N.get());
        mpz_powm(R.get(), U.get(), exponent.get(), N.get());
        mpz_mul(R.get(), R.get(), X.get());
        mpz_mod(R.get(), R.get(), N.get());
    }
    mpz_mul_2exp(V.get(), R.get(), 1);
    mpz_add_ui(V.get(), V.get(), static_cast<unsigned long>(odd));
    const std::size_t length = mpz_sgn(V.get()) == 0 ? 0 : (mpz_sizeinbase(V.get(), 2) + 7) / 8;

    if ((flags & 8) && mpz_sgn(M.get()) == 0) {
        m.clear(); // a length below 1 reads as zero
    }
    const bool aliased = flags & 4;
    std::vector<std::uint8_t> out(static_cast<std::size_t>(capacity) + 8, 0xC3);
    if (aliased) {
        out.assign(m.begin(), m.end());
        out.resize(std::max(out.size(), static_cast<std::size_t>(capacity) + 8), 0xC3);
    }
    const std::vector<std::uint8_t> before = out;
    const int result =
        theVerifier.Apply(x.data(), static_cast<int>(x.size()), n.data(), static_cast<int>(n.size()),
                          aliased ? out.data() : m.data(), static_cast<int>(m.size()), out.data(), capacity);
    if (length > static_cast<std::size_t>(capacity)) {
        Check(result == 0, "a result too long for the output was not refused");
        Check(out == before, "a refused result touched the output");
        return;
    }
    Check(result == 1, "a result that fits was refused");
    std::vector<std::uint8_t> expected(length);
    Export(V.get(), expected);
    Check(std::equal(expected.begin(), expected.end(), out.begin()), "the verifier disagrees with GMP");
    Check(std::equal(out.begin() + static_cast<std::ptrdiff_t>(length), out.end(),
                     before.begin() + static_cast<std::ptrdiff_t>(length)),
          "the verifier wrote past its result");
}

// ---------------------------------------------------------- big integers --

void FuzzBigInt(fuzz::CInputReader& input)
{
    const std::uint8_t op = input.Byte();
    CMpz a, b, n, expected, expected2;
    ReadNumber(input, 400, a.get());
    ReadNumber(input, 400, b.get());
    CZ za, zb, zn, zc, zd;
    FromMpz(a.get(), za.m_n);
    FromMpz(b.get(), zb.m_n);
    ExpectEqual(za.m_n, a.get(), "a number does not survive conversion");

    switch (op % 12) {
    case 0: // product, both orders and squared through aliasing
        mpz_mul(expected.get(), a.get(), b.get());
        zmul(za.m_n, zb.m_n, zc.m_n);
        ExpectEqual(zc.m_n, expected.get(), "zmul disagrees with GMP");
        zmul(zb.m_n, za.m_n, zc.m_n);
        ExpectEqual(zc.m_n, expected.get(), "zmul is not commutative");
        mpz_mul(expected.get(), a.get(), a.get());
        zmul(za.m_n, za.m_n, za.m_n);
        ExpectEqual(za.m_n, expected.get(), "zmul of a number by itself in place disagrees with GMP");
        break;
    case 1:
        mpz_mul(expected.get(), a.get(), a.get());
        zsq(za.m_n, zc.m_n);
        ExpectEqual(zc.m_n, expected.get(), "zsq disagrees with GMP");
        break;
    case 2: // floor remainder and quotient
        if (mpz_sgn(b.get()) == 0) {
            return;
        }
        mpz_fdiv_qr(expected.get(), expected2.get(), a.get(), b.get());
        zmod(za.m_n, zb.m_n, zc.m_n);
        ExpectEqual(zc.m_n, expected2.get(), "zmod disagrees with GMP");
        zdiv(za.m_n, zb.m_n, zc.m_n, zd.m_n);
        ExpectEqual(zc.m_n, expected.get(), "zdiv quotient disagrees with GMP");
        ExpectEqual(zd.m_n, expected2.get(), "zdiv remainder disagrees with GMP");
        break;
    case 3: { // machine-integer divisor
        const auto s = static_cast<std::int32_t>(input.Int32());
        if (s == 0 || s == INT32_MIN) {
            return; // zero is fatal by contract; the most negative value has no magnitude
        }
        CMpz divisor;
        mpz_set_si(divisor.get(), s);
        mpz_fdiv_qr(expected.get(), expected2.get(), a.get(), divisor.get());
        Check(zsmod(za.m_n, s) == mpz_get_si(expected2.get()), "zsmod disagrees with GMP");
        Check(zsdiv(za.m_n, s, zc.m_n) == mpz_get_si(expected2.get()), "zsdiv remainder disagrees with GMP");
        ExpectEqual(zc.m_n, expected.get(), "zsdiv quotient disagrees with GMP");
        break;
    }
    case 4: // Jacobi symbol for a >= 0 and odd n > 0
        mpz_abs(a.get(), a.get());
        mpz_abs(b.get(), b.get());
        mpz_setbit(b.get(), 0);
        FromMpz(a.get(), za.m_n);
        FromMpz(b.get(), zb.m_n);
        Check(zjacobi(za.m_n, zb.m_n) == mpz_jacobi(a.get(), b.get()), "zjacobi disagrees with GMP");
        break;
    case 5:
    case 6: { // modular power, positive and (when invertible) negative exponents
        ReadNumber(input, 128, n.get());
        mpz_abs(n.get(), n.get());
        if (mpz_cmp_ui(n.get(), 1) <= 0) {
            return;
        }
        mpz_mod(a.get(), a.get(), n.get());
        // Mostly short exponents (still past the 15-bit threshold of the sliding
        // window), now and then one long enough for the widest window.
        const unsigned long exponentBits = (input.Byte() & 0x0F) == 0 ? 1100 : 64;
        if (mpz_sizeinbase(b.get(), 2) > exponentBits) {
            mpz_tdiv_r_2exp(b.get(), b.get(), exponentBits);
        }
        if (op % 12 == 5) {
            mpz_abs(b.get(), b.get());
        } else if (mpz_sgn(b.get()) < 0 && mpz_invert(expected.get(), a.get(), n.get()) == 0) {
            return;
        }
        FromMpz(a.get(), za.m_n);
        FromMpz(b.get(), zb.m_n);
        FromMpz(n.get(), zn.m_n);
        mpz_powm(expected.get(), a.get(), b.get(), n.get());
        zexpmod(za.m_n, zb.m_n, zn.m_n, zc.m_n);
        ExpectEqual(zc.m_n, expected.get(), "zexpmod disagrees with GMP");
        break;
    }
    case 7: { // modular product and square against zmul + zmod
        ReadNumber(input, 200, n.get());
        mpz_abs(n.get(), n.get());
        if (mpz_sgn(n.get()) == 0) {
            return;
        }
        FromMpz(n.get(), zn.m_n);
        mpz_mul(expected.get(), a.get(), b.get());
        mpz_fdiv_r(expected.get(), expected.get(), n.get());
        zmulmod(za.m_n, zb.m_n, zn.m_n, zc.m_n);
        ExpectEqual(zc.m_n, expected.get(), "zmulmod disagrees with (a * b) mod n");
        mpz_mul(expected.get(), a.get(), a.get());
        mpz_fdiv_r(expected.get(), expected.get(), n.get());
        zsqmod(za.m_n, zn.m_n, zc.m_n);
        ExpectEqual(zc.m_n, expected.get(), "zsqmod disagrees with (a * a) mod n");
        break;
    }
    case 8: { // modular inverse of 0 <= a < n, n > 1, coprime
        mpz_abs(b.get(), b.get());
        if (mpz_cmp_ui(b.get(), 1) <= 0) {
            return;
        }
        mpz_mod(a.get(), a.get(), b.get());
        if (mpz_invert(expected.get(), a.get(), b.get()) == 0) {
            return;
        }
        FromMpz(a.get(), za.m_n);
        FromMpz(b.get(), zb.m_n);
        zinvmod(za.m_n, zb.m_n, zc.m_n);
        ExpectEqual(zc.m_n, expected.get(), "zinvmod disagrees with GMP");
        break;
    }
    case 9: { // shifts of the magnitude, either direction
        const std::int32_t bits = static_cast<std::int16_t>(input.Int32() & 0xFFFF) % 2000;
        CMpz magnitude;
        mpz_abs(magnitude.get(), a.get());
        const bool right = bits >= 0;
        const unsigned long count = static_cast<unsigned long>(right ? bits : -bits);
        right ? mpz_tdiv_q_2exp(expected.get(), magnitude.get(), count)
              : mpz_mul_2exp(expected.get(), magnitude.get(), count);
        if (mpz_sgn(a.get()) < 0) {
            mpz_neg(expected.get(), expected.get());
        }
        zrshift(za.m_n, bits, zc.m_n);
        ExpectEqual(zc.m_n, expected.get(), "zrshift disagrees with GMP");
        zlshift(za.m_n, -bits, zc.m_n);
        ExpectEqual(zc.m_n, expected.get(), "zlshift by the negated count disagrees with zrshift");
        break;
    }
    case 10: { // machine-integer sum and product, doubling
        const auto s = static_cast<std::int32_t>(input.Int32());
        if (s == INT32_MIN) {
            return; // the library is never handed a value it cannot negate
        }
        mpz_set_si(expected2.get(), s);
        mpz_add(expected.get(), a.get(), expected2.get());
        zsadd(za.m_n, s, zc.m_n);
        ExpectEqual(zc.m_n, expected.get(), "zsadd disagrees with GMP");
        mpz_mul(expected.get(), a.get(), expected2.get());
        zsmul(za.m_n, s, zc.m_n);
        ExpectEqual(zc.m_n, expected.get(), "zsmul disagrees with GMP");
        mpz_mul_2exp(expected.get(), a.get(), 1);
        zdouble(za.m_n, za.m_n);
        ExpectEqual(za.m_n, expected.get(), "zdouble in place disagrees with GMP");
        break;
    }
    default: { // bytes, bit length, comparison, odd part
        const std::int32_t length = input.Byte() % 64;
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length) + 4, 0xEE);
        ztobytes(za.m_n, bytes.data(), length);
        CMpz magnitude, low;
        mpz_abs(magnitude.get(), a.get());
        mpz_tdiv_r_2exp(low.get(), magnitude.get(), 8 * static_cast<unsigned long>(length));
        std::vector<std::uint8_t> want(static_cast<std::size_t>(length), 0);
        Export(low.get(), want);
        Check(std::equal(want.begin(), want.end(), bytes.begin()), "ztobytes disagrees with GMP");
        Check(bytes[static_cast<std::size_t>(length)] == 0xEE, "ztobytes wrote past its length");
        const std::size_t bits = mpz_sgn(a.get()) == 0 ? 0 : mpz_sizeinbase(a.get(), 2);
        Check(zbitlength(za.m_n) == static_cast<std::int32_t>(bits), "zbitlength disagrees with GMP");
        const int order = mpz_cmp(a.get(), b.get());
        Check(zcompare(za.m_n, zb.m_n) == (order > 0) - (order < 0), "zcompare disagrees with GMP");
        if (mpz_sgn(a.get()) != 0) {
            const auto shift = static_cast<std::int32_t>(mpz_scan1(a.get(), 0));
            mpz_tdiv_q_2exp(expected.get(), a.get(), static_cast<unsigned long>(shift));
            Check(zoddpart(za.m_n) == shift, "zoddpart returned the wrong power of two");
            ExpectEqual(za.m_n, expected.get(), "zoddpart left the wrong odd part");
        }
        break;
    }
    }
}

void AbortOnFatal(const char* text)
{
    std::fprintf(stderr, "big-integer failure: %s\n", text);
    std::fflush(stderr);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // A fatal failure means the harness broke a precondition or the library
    // misjudged one: either way a finding, with a stack trace.
    SetFatalHandler(AbortOnFatal);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::CInputReader input(data, size);
    switch (input.Byte() % 3) {
    case 0:
        FuzzCipher(input);
        break;
    case 1:
        FuzzVerifier(input);
        break;
    default:
        FuzzBigInt(input);
        break;
    }
    return 0;
}
