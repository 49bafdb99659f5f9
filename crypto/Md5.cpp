#include "crypto/Md5.h"

#include <openssl/evp.h>

namespace quillmere {

bool ComputeMd5(const std::uint8_t* data, std::size_t size, Md5Digest& digest)
{
    unsigned int length = 0;
    static const std::uint8_t kEmpty = 0;
    if (data == nullptr) {
        if (size != 0) {
            return false;
        }
        data = &kEmpty;
    }
    if (EVP_Digest(data, size, digest.data(), &length, EVP_md5(), nullptr) != 1) {
        return false;
    }
    return length == digest.size();
}

} // namespace quillmere
