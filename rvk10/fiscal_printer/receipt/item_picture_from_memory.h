#pragma once

#include "fiscal_printer/receipt/item.h"
#include "librvk10_constants.h"

namespace Rvk10::FiscalPrinter::Receipt {

// A picture stored in the register, chosen by number.
class ItemPictureFromMemory : public Item {
public:
    ItemPictureFromMemory() : Item(PictureFromMemory) {}

    int pictureNumber() const { return m_number; }
    void setPictureNumber(int value) { m_number = value; }
    librvk_alignment alignment() const { return m_alignment; }
    void setAlignment(librvk_alignment value) { m_alignment = value; }
    int offset() const { return m_offset; }
    void setOffset(int value) { m_offset = value; }

private:
    int m_number = 0;
    librvk_alignment m_alignment = LIBRVK_ALIGNMENT_LEFT;
    int m_offset = 0;
};

}
