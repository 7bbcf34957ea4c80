#pragma once

#include <string>
#include <vector>

#include "fiscal_printer/receipt/item_text.h"

namespace Rvk10::FiscalPrinter::Receipt {

// A barcode with optional overlay texts (held by value).
class ItemBarcode : public Item {
public:
    ItemBarcode() : Item(Barcode) {}

    std::wstring getBarcode() const { return m_barcode; }
    void setBarcode(const std::wstring &barcode) { m_barcode = barcode; }
    librvk_barcode_type getBarcodeType() const { return m_type; }
    void setBarcodeType(librvk_barcode_type type) { m_type = type; }
    int getScale() const { return m_scale; }
    void setScale(int value) { m_scale = value; }
    int getHeight() const { return m_height; }
    void setHeight(int value) { m_height = value; }
    bool isPrintText() const { return m_printText; }
    void setIsPrintText(bool value) { m_printText = value; }
    int getVersion() const { return m_version; }
    void setVersion(int value) { m_version = value; }
    int getCorrection() const { return m_correction; }
    void setCorrection(int value) { m_correction = value; }
    bool isInvert() const { return m_invert; }
    void setInvert(bool value) { m_invert = value; }
    librvk_alignment getAlignment() const { return m_alignment; }
    void setAlignment(librvk_alignment value) { m_alignment = value; }
    int getColumns() const { return m_columns; }
    void setColumns(int value) { m_columns = value; }
    int getLeftMargin() const { return m_leftMargin; }
    void setLeftMargin(int value) { m_leftMargin = value; }
    void addOverlayText(ItemText text) { m_overlay.push_back(std::move(text)); }
    const std::vector<ItemText> &overlayText() const { return m_overlay; }
    bool isStoreInJournal() const { return m_storeInJournal; }
    void setStoreInJournal(bool value) { m_storeInJournal = value; }

private:
    std::wstring m_barcode;
    librvk_barcode_type m_type = LIBRVK_BT_UPC_A;
    int m_scale = 1;
    int m_height = 30;
    bool m_printText = false;
    int m_version = 0;
    int m_correction = 1;
    bool m_invert = false;
    librvk_alignment m_alignment = LIBRVK_ALIGNMENT_CENTER;
    int m_columns = 0;
    int m_leftMargin = 0;
    std::vector<ItemText> m_overlay;
    bool m_storeInJournal = true;
};

}
