#include "crypto/SealKey.h"

#include "crypto/Sodium.h"

#include <sodium.h>

#include <atomic>

namespace quillmere {

namespace {
std::atomic<std::uint64_t> g_derivations{0};
}

static_assert(SEAL_KEY_BYTES == crypto_secretstream_xchacha20poly1305_KEYBYTES);
static_assert(SEAL_SALT_BYTES == crypto_pwhash_argon2id_SALTBYTES);
static_assert(SEAL_MIN_COSTS.m_nOps == crypto_pwhash_argon2id_OPSLIMIT_MIN);
static_assert(SEAL_MIN_COSTS.m_nMemoryKiB * 1024ull == crypto_pwhash_argon2id_MEMLIMIT_MIN);

CSealKey::~CSealKey()
{
    WipeSecret(m_key.data(), m_key.size());
}

CSealKey::CSealKey(CSealKey&& other) noexcept : m_key(other.m_key)
{
    WipeSecret(other.m_key.data(), other.m_key.size());
}

CSealKey& CSealKey::operator=(CSealKey&& other) noexcept
{
    if (this != &other) {
        m_key = other.m_key;
        WipeSecret(other.m_key.data(), other.m_key.size());
    }
    return *this;
}

bool SealPasswordValid(std::string_view password)
{
    if (password.empty() || password.size() > SEAL_MAX_PASSWORD_BYTES) {
        return false;
    }
    for (const char c : password) {
        if (c == '\0') {
            return false;
        }
    }
    return true;
}

SealStatus DeriveSealKey(std::string_view password, const SealSalt& salt, const SealCosts& costs,
                         const SealCostLimit& limit, CSealKey& key)
{
    if (!SealPasswordValid(password)) {
        return SealStatus::PasswordInvalid;
    }
    if (!SealCostsValid(costs)) {
        return SealStatus::Damaged;
    }
    if (!SealCostsWithin(costs, limit)) {
        return SealStatus::CostTooHigh;
    }
    if (!SodiumReady()) {
        return SealStatus::Unavailable;
    }
    const std::size_t memory = static_cast<std::size_t>(costs.m_nMemoryKiB) * 1024;
    ++g_derivations;
    if (crypto_pwhash(key.Data(), SEAL_KEY_BYTES, password.data(), password.size(), salt.data(), costs.m_nOps, memory,
                      crypto_pwhash_ALG_ARGON2ID13) != 0) {
        // With valid parameters the only failure left is the allocation.
        WipeSecret(key.Data(), SEAL_KEY_BYTES);
        return SealStatus::OutOfMemory;
    }
    return SealStatus::Ok;
}

std::uint64_t SealKeyDerivationCount()
{
    return g_derivations.load();
}

} // namespace quillmere
