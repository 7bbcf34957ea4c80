#pragma once

#include <memory>
#include <vector>

#include "fiscal_printer/receipt/item.h"
#include "fiscal_printer/receipt/payment.h"
#include "librvk10_constants.h"
#include "utils/number.h"
#include "utils/properties.h"

namespace Rvk10::FiscalPrinter::Receipt {

// Collects a receipt's positions and items, payments, taxes and fiscal properties and keeps
// the derived sums. Positions are accepted while the total is 0; payments may not carry the
// paid sum past the total (except the first) nor the non-cash sum past it.
class Receipt {
public:
    explicit Receipt(librvk_receipt_type type) : m_type(type) {}
    virtual ~Receipt();
    Receipt(const Receipt &) = delete;
    Receipt &operator=(const Receipt &) = delete;

    librvk_receipt_type getType() const { return m_type; }
    const std::vector<std::unique_ptr<Item>> &getItems() const { return m_items; }
    const std::vector<Payment> &getPayments() const { return m_payments; }
    const std::vector<Tax> &getTaxes() const { return m_taxes; }
    const std::vector<Utils::Property *> &getFiscalProperties() const { return m_fiscalProperties.list(); }

    // Takes ownership of the item when it is accepted (error 12 refuses a position after the
    // total is set; the caller keeps the item then).
    void addItem(Item *item);
    void addPayment(const Payment &payment);
    void addTax(const Tax &tax) { m_taxes.push_back(tax); }
    void addFiscalProperty(Utils::Property *property);
    Utils::Property *getFiscalProperty(int id) const { return m_fiscalProperties.get(id); }
    void resetFiscalProperties() { m_fiscalProperties.reset(); }

    bool isElectronically() const { return m_electronically; }
    void setElectronically(bool value) { m_electronically = value; }
    void setTotal(const Utils::Number &total) { m_total = total; }
    Utils::Number getTotal() const { return m_total.isZero() ? m_itemsSum : m_total; }
    Utils::Number getChange() const { return m_change; }
    Utils::Number getRemainder() const { return m_remainder; }
    Utils::Number getPaymentsSum() const;
    Utils::Number getPaymentsCashSum() const;
    Utils::Number getDiscount() const { return m_itemsSum - m_total; }
    bool isCorrection() const;
    librvk_taxation_type getTaxationType() const { return m_taxationType; }
    void setTaxationType(const librvk_taxation_type &type) { m_taxationType = type; }

private:
    librvk_receipt_type m_type;
    std::vector<std::unique_ptr<Item>> m_items;
    Utils::Properties m_fiscalProperties;
    bool m_electronically = false;
    std::vector<Payment> m_payments;
    std::vector<Tax> m_taxes;
    Utils::Number m_total;
    Utils::Number m_itemsSum;
    Utils::Number m_change;
    Utils::Number m_remainder;
    librvk_taxation_type m_taxationType = LIBRVK_TT_DEFAULT;
};

}
