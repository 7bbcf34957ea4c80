#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "utils/properties.h"

namespace Rvk10::FiscalPrinter::Orbek {

class IOrbek50Device;

// The estimate of how many bytes the fiscal document of the receipt being built takes in the
// fiscal storage, and its share of the 30720 bytes a document may fill. The device feeds it
// the inputs of every receipt opening, item and payment: every tag costs its value plus 4
// bytes of tag and length, numbers count in their variable-length form, fixed blocks count
// as constants.
class Orbek50ReceiptCalculator {
public:
    static constexpr std::uint32_t DOCUMENT_LIMIT = 30720;

    explicit Orbek50ReceiptCalculator(IOrbek50Device *printer);
    virtual ~Orbek50ReceiptCalculator() = default;

    virtual void openReceipt(const Utils::Properties &input);
    virtual void registration(const Utils::Properties &input);
    virtual void payment(const Utils::Properties &input);
    // Reads the lengths of the registration parameters once (a read that fails counts 0).
    virtual void update();

    void reset();
    static std::uint32_t vlnSize(std::uint64_t value);
    std::uint32_t currentSize() const { return size; }
    int currentPercent() const { return percentOf(size); }
    // The fill in percent, truncated; at least 1 (not capped at 100).
    static int percentOf(std::uint32_t size);

private:
    void startReceipt();
    std::uint32_t registrationLength(int tag);
    void addOnce(bool &counted, std::uint32_t bytes);

    IOrbek50Device *printer;
    std::uint32_t size = 0;
    const std::vector<int> reducedVatTypes;
    std::map<int, std::uint32_t> registrationLengths;
    std::vector<int> usedTaxTypes;
    bool markingBlockCounted = false;
    bool paymentsBlockCounted = false;
    bool reducedVatBlockCounted = false;
};

}
