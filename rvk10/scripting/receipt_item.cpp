#include "scripting/receipt_item.h"

#include <algorithm>

#include "librvk10_constants.h"
#include "utils/checksums.h"
#include "utils/double_property.h"
#include "utils/encodings.h"
#include "utils/property.h"
#include "utils/string_property.h"

namespace Rvk10::Scripting {

namespace {

// A sorted deep copy.
void copySorted(const Utils::Properties &from, Utils::Properties &to)
{
    for (const Utils::Property *property : from)
        to.push_back(property->copy());
    to.sort();
}


}

ReceiptItem::ReceiptItem(const Utils::Properties &in, const Utils::Properties &user,
                         const FiscalPrinter::Orbek::MarkingTable *table)
{
    copySorted(in, m_in);
    copySorted(user, m_user);
    const Utils::Property *code = m_in.getLast(LIBRVK_PARAM_MARKING_CODE);
    m_markedItem = code != nullptr;
    if (code && table) {
        if (const FiscalPrinter::Orbek::MarkingCode *entry = findCode(*table, codeBytes(*code))) {
            m_markCheckResult = entry->validationResult;
            m_markingPrintForm = calcMarkingPrintForm(m_markCheckResult);
        }
    }
    calcHash();
}

const FiscalPrinter::Orbek::MarkingCode *ReceiptItem::findCode(const FiscalPrinter::Orbek::MarkingTable &table,
                                                               const Utils::CmdBuf &bytes)
{
    return table.find(bytes);
}

Utils::CmdBuf ReceiptItem::codeBytes(const Utils::Property &code)
{
    Utils::CmdBuf bytes;
    if (code.type() == Utils::Property::String) {
        const std::string text = Utils::Encodings::to_char(code.asString(), Utils::Encodings::UTF8);
        bytes = Utils::CmdBuf(text.data(), text.size());
    } else {
        bytes = code.asArray();
    }
    if (!bytes.empty() && (bytes[0] == 0x1D || bytes[0] == 0xE8))
        bytes = Utils::CmdBuf(bytes.constData() + 1, bytes.size() - 1);
    if (bytes.empty())
        bytes.push_back(0x00);
    return bytes;
}

ReceiptItem::~ReceiptItem()
{
    m_in.reset();
    m_user.reset();
}

int ReceiptItem::calcMarkingPrintForm(int checkResult)
{
    if (checkResult == 15)
        return 1;
    if (checkResult == 1 || checkResult == 5 || checkResult == 7 || checkResult == 17)
        return 2;
    return checkResult < 32 ? 3 : 0;
}

Utils::CmdBuf ReceiptItem::propertyToBuffer(const Utils::Property &property)
{
    return property.type() == Utils::Property::String ? property.asArrayWithEncoding(Utils::Encodings::CP866)
                                                      : property.asArray();
}

void ReceiptItem::calcHash()
{
    Utils::CmdBuf buffer;
    m_mergeable = true;
    for (const Utils::Property *property : m_in) {
        const int id = property->id();
        if (!m_markedItem && (id == LIBRVK_PARAM_POSITION_SUM || id == LIBRVK_PARAM_TAX_SUM))
            continue;
        if (id == LIBRVK_PARAM_MARKING_CODE || id == LIBRVK_PARAM_PRODUCT_CODE || id == LIBRVK_PARAM_INFO_DISCOUNT_SUM ||
            id == 1260)
            continue;
        if (id == LIBRVK_PARAM_QUANTITY) {
            const double quantity = property->asDouble();
            if (quantity - static_cast<double>(static_cast<std::uint32_t>(quantity)) > 0.00001) {
                m_mergeable = false;
                break;
            }
            continue;
        }
        if (id == LIBRVK_PARAM_MARKING_FRACTIONAL_QUANTITY) {
            m_mergeable = false;
            break;
        }
        buffer.append(propertyToBuffer(*property));
    }
    for (const Utils::Property *property : m_user)
        buffer.append(propertyToBuffer(*property));
    m_hash = Utils::md5string(buffer.constData(), buffer.size());
}

bool ReceiptItem::operator==(const ReceiptItem &other) const
{
    return m_mergeable && other.m_mergeable && m_markedItem == other.m_markedItem && m_hash == other.m_hash;
}

bool ReceiptItem::replaceDouble(int id, double value)
{
    for (Utils::Property *&property : m_in.list()) {
        if (property->id() != id)
            continue;
        Utils::Property *replacement = new Utils::DoubleProperty(id, value);
        delete property;
        property = replacement;
        return true;
    }
    return false;
}

ReceiptItem &ReceiptItem::operator+=(const ReceiptItem &other)
{
    const auto valueOf = [](const Utils::Properties &list, int id) {
        const Utils::Property *property = list.get(id);
        return property ? property->asNumber() : Utils::Number(0);
    };
    replaceDouble(LIBRVK_PARAM_QUANTITY,
                  (valueOf(m_in, LIBRVK_PARAM_QUANTITY) + valueOf(other.m_in, LIBRVK_PARAM_QUANTITY)).toDouble());
    if (m_in.isExists(LIBRVK_PARAM_POSITION_SUM))
        replaceDouble(LIBRVK_PARAM_POSITION_SUM,
                      (valueOf(m_in, LIBRVK_PARAM_POSITION_SUM) + valueOf(other.m_in, LIBRVK_PARAM_POSITION_SUM)).toDouble());
    if (m_in.isExists(LIBRVK_PARAM_TAX_SUM))
        replaceDouble(LIBRVK_PARAM_TAX_SUM, 0);
    if (const Utils::Property *discount = other.m_in.get(LIBRVK_PARAM_INFO_DISCOUNT_SUM)) {
        if (m_in.isExists(LIBRVK_PARAM_INFO_DISCOUNT_SUM)) {
            const Utils::Number sum = valueOf(m_in, LIBRVK_PARAM_INFO_DISCOUNT_SUM) + discount->asNumber();
            for (Utils::Property *&property : m_in.list()) {
                if (property->id() != LIBRVK_PARAM_INFO_DISCOUNT_SUM)
                    continue;
                Utils::Property *replacement = new Utils::StringProperty(
                    LIBRVK_PARAM_INFO_DISCOUNT_SUM, Utils::Encodings::to_wchar(sum.toString(), Utils::Encodings::UTF8));
                delete property;
                property = replacement;
                break;
            }
        } else {
            m_in.push_back(discount->copy());
        }
    }
    if (m_markingPrintForm != other.m_markingPrintForm)
        m_markingPrintForm = 0;
    m_merged = true;
    return *this;
}

void ReceiptItem::makeMarkingPrintForm()
{
    if (!m_markedItem || m_markingPrintForm != 0)
        return;
    for (int id : {LIBRVK_PARAM_MARKING_CODE, LIBRVK_PARAM_MARKING_CODE_TYPE, LIBRVK_PARAM_MARKING_PROCESSING_MODE,
                   LIBRVK_PARAM_MARKING_FRACTIONAL_QUANTITY, LIBRVK_PARAM_MARKING_CODE_STATUS,
                   LIBRVK_PARAM_MARKING_PRODUCT_ID, LIBRVK_PARAM_MARKING_CODE_ONLINE_VALIDATION_RESULT}) {
        for (Utils::Property *&property : m_in.list())
            if (property->id() == id) {
                delete property;
                property = nullptr;
            }
        m_in.list().erase(std::remove(m_in.list().begin(), m_in.list().end(), nullptr), m_in.list().end());
    }
}

}
