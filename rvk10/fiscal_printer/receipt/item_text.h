#pragma once

#include <string>

#include "fiscal_printer/receipt/item.h"
#include "librvk10_constants.h"

namespace Rvk10::FiscalPrinter::Receipt {

// A line of text.
class ItemText : public Item {
public:
    ItemText() : Item(Text) {}

    std::wstring getText() const { return m_text; }
    void setText(const std::wstring &text) { m_text = text; }
    librvk_alignment getAlignment() const { return m_alignment; }
    void setAlignment(librvk_alignment alignment) { m_alignment = alignment; }
    librvk_text_wrap getWrap() const { return m_wrap; }
    void setWrap(librvk_text_wrap wrap) { m_wrap = wrap; }
    int getFont() const { return m_font; }
    void setFont(int font) { m_font = font; }
    bool isDoubleWidth() const { return m_doubleWidth; }
    void setDoubleWidth(bool value) { m_doubleWidth = value; }
    bool isDoubleHeight() const { return m_doubleHeight; }
    void setDoubleHeight(bool value) { m_doubleHeight = value; }
    int getLinespacing() const { return m_linespacing; }
    void setLinespacing(int value) { m_linespacing = value; }
    int getBrightness() const { return m_brightness; }
    void setBrightness(int value) { m_brightness = value; }
    bool isStoreInJournal() const { return m_storeInJournal; }
    void setStoreInJournal(bool value) { m_storeInJournal = value; }

private:
    std::wstring m_text;
    librvk_alignment m_alignment = LIBRVK_ALIGNMENT_LEFT;
    librvk_text_wrap m_wrap = LIBRVK_TW_NONE;
    int m_font = 0;
    bool m_doubleWidth = false;
    bool m_doubleHeight = false;
    int m_linespacing = 0;
    int m_brightness = 0;
    bool m_storeInJournal = true;
};

}
