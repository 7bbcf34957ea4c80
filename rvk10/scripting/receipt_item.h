#pragma once

#include <string>

#include "services/orbek50_marking_table.h"
#include "utils/cmdbuf.h"
#include "utils/properties.h"

namespace Rvk10::Utils {
class Property;
}

namespace Rvk10::Scripting {

// One buffered position of a receipt whose printed lines are merged: its registration
// parameters (deep copies sorted by id) and an identity that ignores what merging sums up.
class ReceiptItem {
public:
    ReceiptItem(const Utils::Properties &in, const Utils::Properties &user,
                const FiscalPrinter::Orbek::MarkingTable *table);
    ~ReceiptItem();
    ReceiptItem(const ReceiptItem &) = delete;
    ReceiptItem &operator=(const ReceiptItem &) = delete;

    // The print form of a marking-code check result (0: no printable form).
    static int calcMarkingPrintForm(int checkResult);
    static Utils::CmdBuf propertyToBuffer(const Utils::Property &property);
    // A marking code's bytes as the register takes them: a text in UTF-8, a leading group
    // separator (1Dh or E8h) dropped, an empty code as one zero byte.
    static Utils::CmdBuf codeBytes(const Utils::Property &code);
    // The table's entry for a code (keyed by the CRC-32 of its bytes), or null.
    static const FiscalPrinter::Orbek::MarkingCode *findCode(const FiscalPrinter::Orbek::MarkingTable &table,
                                                             const Utils::CmdBuf &bytes);
    void calcHash();
    bool isKMItem() const { return m_markedItem; }
    bool isMerge() const { return m_merged; }
    bool isMergeable() const { return m_mergeable; }
    int markingPrintForm() const { return m_markingPrintForm; }
    const std::string &hash() const { return m_hash; }
    const Utils::Properties &getIn() const { return m_in; }
    const Utils::Properties &getUser() const { return m_user; }
    bool operator==(const ReceiptItem &other) const;
    ReceiptItem &operator+=(const ReceiptItem &other);
    void makeMarkingPrintForm();

private:
    // Replaces the parameter `id` of m_in by a double, in its place; false when there is none.
    bool replaceDouble(int id, double value);

    Utils::Properties m_in;
    Utils::Properties m_user;
    std::string m_hash;
    bool m_mergeable = true;
    bool m_markedItem = false;
    bool m_merged = false;
    int m_markCheckResult = 0;
    int m_markingPrintForm = 0;
};

}
