#pragma once

#include <string>
#include <vector>

#include "fiscal_printer/receipt/item.h"
#include "librvk10_constants.h"
#include "utils/number.h"
#include "utils/properties.h"

namespace Rvk10::FiscalPrinter::Receipt {

// A sold or returned position with copies of its fiscal properties.
class ItemPosition : public Item {
public:
    ItemPosition() : Item(Position) {}
    ~ItemPosition() override { resetFiscalProperties(); }
    ItemPosition(const ItemPosition &) = delete;
    ItemPosition &operator=(const ItemPosition &) = delete;

    std::wstring getName() const { return m_name; }
    void setName(const std::wstring &value) { m_name = value; }
    Utils::Number getPrice() const { return m_price; }
    void setPrice(const Utils::Number &value) { m_price = value; }
    Utils::Number getQuantity() const { return m_quantity; }
    void setQuantity(const Utils::Number &value) { m_quantity = value; }
    librvk_tax_type getTax() const { return m_tax; }
    void setTax(librvk_tax_type value) { m_tax = value; }
    Utils::Number getSum() const { return m_sum; }
    void setSum(const Utils::Number &value) { m_sum = value; }
    Utils::Number getTaxSum() const { return m_taxSum; }
    void setTaxSum(const Utils::Number &value) { m_taxSum = value; }
    int getDepartment() const { return m_department; }
    void setDepartment(int value) { m_department = value; }
    bool isUseOnlyTaxType() const { return m_useOnlyTaxType; }
    void setIsUseOnlyTaxType(bool value) { m_useOnlyTaxType = value; }
    librvk_tax_mode getTaxMode() const { return m_taxMode; }
    void setTaxMode(librvk_tax_mode value) { m_taxMode = value; }
    Utils::Number getDiscountSum() const { return m_discountSum; }
    void setDiscountSum(const Utils::Number &value) { m_discountSum = value; }
    bool isPiece() const { return m_piece; }
    void setIsPiece(bool value) { m_piece = value; }
    bool isCheckSum() const { return m_checkSum; }
    void setIsCheckSum(bool value) { m_checkSum = value; }

    const std::vector<Utils::Property *> &getFiscalProperties() const { return m_fiscalProperties.list(); }
    // Copies the properties whose id is 65536 or less, replacing the ones held.
    void setFiscalProperties(const Utils::Properties &properties);
    void resetFiscalProperties() { m_fiscalProperties.reset(); }

private:
    std::wstring m_name;
    Utils::Number m_price;
    Utils::Number m_quantity;
    librvk_tax_type m_tax = LIBRVK_TAX_NO;
    Utils::Number m_sum;
    Utils::Number m_taxSum;
    int m_department = 0;
    bool m_useOnlyTaxType = false;
    librvk_tax_mode m_taxMode = LIBRVK_TM_POSITION;
    Utils::Number m_discountSum;
    bool m_piece = false;
    bool m_checkSum = false;
    Utils::Properties m_fiscalProperties;
};

}
