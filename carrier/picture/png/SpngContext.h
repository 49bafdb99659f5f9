#pragma once
// Room carrier/picture: format sniffing, size limits, the carrier picture, the BMP, PNG and JPEG codecs.

#include <spng.h>

#include <memory>

namespace quillmere {

struct SpngContextFree
{
    void operator()(spng_ctx* context) const { spng_ctx_free(context); }
};

// A PNG library context that is freed with its owner. Engine-internal: the
// library's types never appear in the engine's headers for callers.
using SpngContext = std::unique_ptr<spng_ctx, SpngContextFree>;

} // namespace quillmere
