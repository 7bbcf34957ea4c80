#pragma once

namespace Kkt {

enum SellRecordKind : int {
    SellPosition = 0,  // Kkt::SellTaskItem
    SellAttribute = 1, // Kkt::SellTaskAttribute
};

// The common first field of the item records of a receipt (plain structures
// without virtual functions): the kind tells the records apart. The sell task
// that holds them frees them by kind (deleteSellRecord).
struct SellRecord
{
    int kind;

protected:
    explicit SellRecord(int recordKind) : kind(recordKind) {}
    ~SellRecord() = default;
};

// Frees a record of either kind; null is ignored.
void deleteSellRecord(SellRecord* record);

} // namespace Kkt
