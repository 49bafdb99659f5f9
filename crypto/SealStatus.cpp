#include "crypto/SealStatus.h"

namespace quillmere {

const char* SealStatusText(SealStatus status)
{
    switch (status) {
    case SealStatus::Ok:
        return "no error";
    case SealStatus::NotSealed:
        return "not a sealed item";
    case SealStatus::Locked:
        return "the password does not open the sealed item";
    case SealStatus::Damaged:
        return "the sealed item is damaged";
    case SealStatus::CostTooHigh:
        return "the sealed item asks for more key-derivation work than allowed";
    case SealStatus::Unsupported:
        return "the sealed item was made by a newer version";
    case SealStatus::PasswordInvalid:
        return "a sealing password has 1 to 255 bytes and no zero byte";
    case SealStatus::InvalidArgument:
        return "a value the sealed format cannot hold";
    case SealStatus::TooLarge:
        return "the sealed item would be too large";
    case SealStatus::OutOfMemory:
        return "not enough memory";
    case SealStatus::SinkFailed:
        return "the output could not be written";
    case SealStatus::Unavailable:
        return "the cryptography library could not start";
    }
    return "unknown error";
}

} // namespace quillmere
