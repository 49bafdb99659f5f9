#include "carrier/CarrierPicture.h"

#include "carrier/BmpWriter.h"

namespace quillmere {

CarrierError ReadCarrierPicture(const std::uint8_t* data, std::size_t size, CarrierPicture& picture)
{
    BmpImage image;
    const CarrierError read = ReadBmp(data, size, image);
    if (read == CarrierError::None) {
        picture.format = CarrierFormat::Bmp;
        picture.image = std::move(image);
    }
    return read;
}

CarrierError ReadCarrierPicture(CInputFile& file, CarrierPicture& picture)
{
    BmpImage image;
    const CarrierError read = ReadBmpFile(file, image);
    if (read == CarrierError::None) {
        picture.format = CarrierFormat::Bmp;
        picture.image = std::move(image);
    }
    return read;
}

std::uint64_t CarrierPictureFileSize(const CarrierPicture& picture, CarrierFormat format)
{
    switch (format) {
    case CarrierFormat::Bmp:
        return Bmp24FileSize(picture.image.width, picture.image.height);
    }
    return 0;
}

bool WriteCarrierPicture(std::FILE* file, const CarrierPicture& picture, const std::uint8_t* pixels,
                         CarrierFormat format, CarrierError* error)
{
    switch (format) {
    case CarrierFormat::Bmp:
        return WriteBmp24(file, picture.image, pixels, error);
    }
    return Fail(error, CarrierError::WriteFailed);
}

} // namespace quillmere
