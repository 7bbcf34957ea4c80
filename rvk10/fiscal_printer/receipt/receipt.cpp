#include "fiscal_printer/receipt/receipt.h"

#include "fiscal_printer/receipt/item_position.h"
#include "utils/exception.h"
#include "utils/property.h"

namespace Rvk10::FiscalPrinter::Receipt {

Receipt::~Receipt()
{
    m_fiscalProperties.reset();
    m_items.clear();
}

void Receipt::addItem(Item *item)
{
    if (!item)
        return;
    if (item->kind() == Item::Position) {
        if (!m_total.isZero())
            throw Utils::Exception(LIBRVK_ERROR_INVALID_MODE, std::wstring());
        m_itemsSum += static_cast<ItemPosition *>(item)->getSum();
    }
    m_items.emplace_back(item);
}

void Receipt::addPayment(const Payment &payment)
{
    if (m_total.isZero())
        m_total = m_itemsSum;
    const Utils::Number paid = getPaymentsSum();
    const Utils::Number nonCash = paid - getPaymentsCashSum();
    if (!paid.isZero() && paid + payment.sum > m_total)
        throw Utils::Exception(LIBRVK_ERROR_PAYMENTS_OVERFLOW, std::wstring());
    if (payment.type != LIBRVK_PT_CASH && nonCash + payment.sum > m_total)
        throw Utils::Exception(LIBRVK_ERROR_NONCACH_PAYMENTS_TOO_MUCH, std::wstring());
    m_payments.push_back(payment);
    const Utils::Number newPaid = paid + payment.sum;
    if (m_total < newPaid) {
        m_change = newPaid - m_total;
        m_remainder = Utils::Number();
    } else {
        m_remainder = m_total - newPaid;
        m_change = Utils::Number();
    }
}

void Receipt::addFiscalProperty(Utils::Property *property)
{
    if (property)
        m_fiscalProperties.push_back(property->copy());
}

Utils::Number Receipt::getPaymentsSum() const
{
    Utils::Number sum;
    for (const Payment &payment : m_payments)
        sum += payment.sum;
    return sum;
}

Utils::Number Receipt::getPaymentsCashSum() const
{
    Utils::Number sum;
    for (const Payment &payment : m_payments)
        if (payment.type == LIBRVK_PT_CASH)
            sum += payment.sum;
    return sum;
}

bool Receipt::isCorrection() const
{
    return m_type == LIBRVK_RT_SELL_CORRECTION || m_type == LIBRVK_RT_SELL_RETURN_CORRECTION
           || m_type == LIBRVK_RT_BUY_CORRECTION || m_type == LIBRVK_RT_BUY_RETURN_CORRECTION;
}

}
