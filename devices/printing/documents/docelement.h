#pragma once

namespace Printing {

enum DocElementKind : int {
    Text = 0,
    Line = 1,
    Table = 2,
    Picture = 3,
    Barcode = 4,
    QrCode = 5,
};

// The common first field of every document element (plain structures
// without virtual functions; the document owns them and frees them by kind).
struct DocElement
{
    int kind;

protected:
    explicit DocElement(int elementKind) : kind(elementKind) {}
    ~DocElement() = default;
};

} // namespace Printing
