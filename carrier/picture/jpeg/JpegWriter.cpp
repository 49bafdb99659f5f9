#include "carrier/picture/jpeg/JpegWriter.h"

#include "carrier/picture/jpeg/JpegLib.h"
#include "carrier/picture/jpeg/JpegMetadata.h"

namespace quillmere {

CarrierError EncodeJpeg(const JpegPicture& picture, bool keepAllMetadata, std::vector<std::uint8_t>& out)
{
    std::vector<JpegMarker> markers;
    if (!MarkersToWrite(picture, keepAllMetadata, markers)) {
        return CarrierError::OutOfMemory;
    }
    return JpegLibWriteCoefficients(picture, markers, out);
}

bool JpegScansKept(const JpegPicture& picture)
{
    return JpegLibScansWritable(picture);
}

} // namespace quillmere
