#pragma once

#include <memory>
#include <string>

#include "librvk10_constants.h"

namespace Rvk10::Utils::Graphic {

class Image;

// A barcode symbol drawn by zint as a black-and-white image. The text is prepared by type
// (zero-filled EAN/UPC/ITF-14 digits, a check digit given by the caller removed and checked,
// CODE 39 asterisks removed). Failures: LIBRVK_ERROR_INVALID_BARCODE_PARAMS (wrong length,
// wrong check digit, a text zint cannot encode), LIBRVK_ERROR_NOT_SUPPORTED (Aztec and
// unknown types).
class Barcode {
public:
    Barcode(const std::wstring &text, librvk_barcode_type type, bool printText, librvk_barcode_correction correction,
            int columns, int version, bool invert, int height);
    ~Barcode();
    Barcode(const Barcode &) = delete;
    Barcode &operator=(const Barcode &) = delete;

    // The image; the barcode keeps it.
    Image *image() const { return m_image.get(); }
    // The text as it was encoded (with the computed check digit for EAN and UPC).
    std::wstring modifiedText() const { return m_modifiedText; }
    bool is2D() const;

private:
    std::wstring m_modifiedText;
    std::unique_ptr<Image> m_image;
    librvk_barcode_type m_type;
};

}
