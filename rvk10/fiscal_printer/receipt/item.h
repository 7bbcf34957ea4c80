#pragma once

namespace Rvk10::FiscalPrinter::Receipt {

// What goes on paper or into a receipt; a consumer switches on the kind.
class Item {
public:
    enum Kind { Position = 0, Text = 1, Barcode = 2, PictureFromMemory = 3, Picture = 4, Script = 5 };

    explicit Item(int kind) : m_kind(kind) {}
    virtual ~Item() = default;
    int kind() const { return m_kind; }

private:
    int m_kind;
};

}
