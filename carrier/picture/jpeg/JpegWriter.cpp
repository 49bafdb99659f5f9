#include "carrier/picture/jpeg/JpegWriter.h"

#include "carrier/picture/jpeg/JpegLib.h"
#include "carrier/picture/jpeg/JpegMetadata.h"
#include "carrier/picture/jpeg/JpegTwinWriter.h"

#include <new>

namespace quillmere {

namespace {

bool MarkersToWrite(const JpegPicture& picture, bool stripLocation, std::vector<JpegMarker>& markers) noexcept
{
    try {
        markers = picture.markers;
        if (stripLocation) {
            for (JpegMarker& marker : markers) {
                if (marker.code == JPEG_MARKER_APP1) {
                    (void)StripExifLocation(marker.data);
                }
            }
        }
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

} // namespace

CarrierError EncodeJpeg(const JpegPicture& picture, std::vector<std::uint8_t>& out, bool stripLocation)
{
    if (picture.file) {
        bool twinned = false;
        const CarrierError written = EncodeJpegTwin(picture, *picture.file, stripLocation, out, twinned);
        if (written != CarrierError::None || twinned) {
            return written;
        }
    }
    std::vector<JpegMarker> markers;
    if (!MarkersToWrite(picture, stripLocation, markers)) {
        return CarrierError::OutOfMemory;
    }
    return JpegLibWriteCoefficients(picture, markers, out);
}

bool JpegScansKept(const JpegPicture& picture)
{
    return JpegLibScansWritable(picture);
}

} // namespace quillmere
