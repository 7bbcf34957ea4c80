#pragma once

#include <memory>

#include "transports/image.h"
#include "fiscal_printer/receipt/item.h"
#include "librvk10_constants.h"

namespace Rvk10::FiscalPrinter::Receipt {

// A raster picture supplied by the caller; the item owns the image.
class ItemPicture : public Item {
public:
    ItemPicture() : Item(Picture) {}

    int offset() const { return m_offset; }
    void setOffset(int value) { m_offset = value; }
    librvk_alignment alignment() const { return m_alignment; }
    void setAlignment(librvk_alignment value) { m_alignment = value; }
    Utils::Graphic::Image *picture() const { return m_picture.get(); }
    void setPicture(Utils::Graphic::Image *image)
    {
        if (image != m_picture.get())
            m_picture.reset(image);
    }

private:
    int m_offset = 0;
    librvk_alignment m_alignment = LIBRVK_ALIGNMENT_LEFT;
    std::unique_ptr<Utils::Graphic::Image> m_picture;
};

}
