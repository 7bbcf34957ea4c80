// One document of the register as it is formed, closed in the fiscal storage
// and printed: receipts with their positions, payments, taxes and attributes,
// the shift reports and non-fiscal documents. Money in kopecks, quantities in
// millionths.
#pragma once

#include "Bytes.h"

#include <ctime>
#include <map>
#include <string>

class JsonWriter;

struct ReceiptItem {
    Bytes name;              // code page 866
    int64_t price = 0;
    int64_t quantity = 0;
    int64_t sum = 0;
    int taxCode = 6;         // device tax code 1..12
    int64_t taxSum = 0;      // as registered (computed when sent as 0 for a VAT rate)
    int method = 4;          // payment method (tag 1214)
    int object = 0;          // payment object (tag 1212), 0 when the field was left out
    int form = 0;            // position form flags (0, 4 electronic only, 8 print only)
    int department = 1;      // from user attribute 1 (30h + department) written before the position
    // A marked position (format 1.2): the fields of its beginning as sent.
    bool marked = false;
    Bytes markingCode;       // empty for a merged position
    int markingMode = 0;     // processing mode (tag 2102)
    int plannedStatus = 0;   // planned status of the item (tag 2110)
    int checkResult = 0;     // the code's check result (tag 2106)
    int codeType = -1;       // marking code type; -1 when not sent
    Bytes productId;         // product identifier (tag 2101), empty when not sent
    // Codes handed to the position: marking codes below format 1.2, product codes under 1.2.
    std::vector<Bytes> codes;

    // A print-only position repeats positions already registered electronically
    // (merged positions): it is printed and does not count in the receipt's sums.
    bool fiscal() const { return form != 8; }
};

struct ReceiptPayment {
    int type = 0;            // 0 cash, 1 electronically, 2 prepaid, 3 credit, 4 other, 5..9 the extra types
    Bytes caption;           // the first field as sent (the type's number or its caption)
    int64_t sum = 0;
};

struct DocumentAttribute {
    uint16_t tag = 0;
    Bytes value;
    int flags = 0;           // bit 0 user attribute, bit 1 not printed
};

struct FiscalDocument {
    enum class Stage { Forming, Printing, Done, Cancelled };

    int code = 0;            // 1..4, 12..15 receipts; 5 shift opening; 6 shift closing; 7 registration; 16 re-registration;
                             // 8 archive closing; 11 exchange status; 20 non-fiscal
    int operation = -1;      // registration reports: 0 registration, 1 new storage, 2 new parameters
    int formatVersion = 0;   // registration reports: the format version code asked for (2, 3, 4)
    Stage stage = Stage::Forming;
    bool electronic = false;
    int beginFlags = 0;
    int endFlags = 0;
    int taxation = 0;
    uint32_t number = 0;     // fiscal document number (0: not a fiscal-storage document)
    uint32_t receiptNumber = 0;
    uint32_t shift = 0;
    uint32_t fiscalSign = 0;
    std::time_t time = 0;
    std::vector<ReceiptItem> items;
    std::vector<ReceiptPayment> payments;
    std::vector<DocumentAttribute> attributes;
    std::map<int, int64_t> taxes;   // device tax code -> registered tax sum
    std::vector<DocumentAttribute> salesNotice;  // attributes of the sales notice of marked goods
    bool positionBegun = false;
    int nextDepartment = 0;         // user attribute 1 written for the next position (0: none)
    ReceiptItem pending;            // the position begun and not registered yet
    bool totalRegistered = false;
    int64_t total = 0;              // the registered total

    static bool isReceipt(int code) { return (code >= 1 && code <= 4) || (code >= 12 && code <= 15); }
    bool receipt() const { return isReceipt(code); }
    bool fiscal() const { return code != 20; }
    // The receipt's sum: the registered total, else the sum of the positions.
    int64_t sum() const;
    int64_t paid() const;
    int64_t remainder() const;
    int64_t change() const;
    int64_t paidBy(int type) const;
    // The tax of each device code for the receipt: registered receipt taxes win over the positions'.
    std::map<int, int64_t> taxSums() const;

    void toJson(JsonWriter& json) const;
    static void attributesJson(JsonWriter& json, const std::string& name, const std::vector<DocumentAttribute>& list);
};
