#pragma once
// Framing version 1: control bytes (ENQ, ACK, NAK, STX), a one-byte length and
// an XOR checksum; optionally "plain transfer" without control bytes on
// reliable links.

#include "printerprotocol/PrinterProtocol.h"

namespace oxdrv {

class ProtocolV1 : public PrinterProtocol {
public:
    static constexpr std::uint8_t ENQ = 0x05, ACK = 0x06, NAK = 0x15, STX = 0x02, FILLER = 0xFF;
    static constexpr std::size_t kAnswerCapacity = 384;
    static constexpr std::size_t kMaxBody = 254;

    explicit ProtocolV1(std::unique_ptr<oxtools::IoLayer> link);
    ~ProtocolV1() override;

    bool checkState(const TimeoutUtil& budget);
    void warnAckTimeout() const;

    bool ready() const { return ready_; }
    bool plainTransferEnabled() const { return plainTransfer_; }
    void setPlainTransferEnabled(bool on) { plainTransfer_ = on; }
    bool plainTransferAutomatic() const { return plainTransferAuto_; }
    void setPlainTransferAutomatic(bool on) { plainTransferAuto_ = on; }
    std::int64_t ackTimeout() const { return ackTimeout_; }
    void setAckTimeout(std::int64_t ms) { ackTimeout_ = ms; }
    bool enqEnforced() const { return enqEnforced_; }
    void setEnqEnforced(bool on) { enqEnforced_ = on; }

protected:
    bool doConnect() override;
    void doAfterConnectRoutine() override;
    void doDisconnect() override;
    int exchange(const BaseCommand& command, ExecuteUtil& util) override;

private:
    int receiveStandard(ExecuteUtil& util);
    int receivePlain(ExecuteUtil& util);
    // Sets the link's time-out to what is left of the budget.
    void limitLink(std::int64_t ms);
    // Reads and drops what comes until the budget is spent.
    void drainUntil(const TimeoutUtil& budget);
    bool writeByte(std::uint8_t byte, const TimeoutUtil& budget);
    int fail();

    bool ready_ = true;
    bool plainTransfer_ = false;
    bool plainTransferAuto_ = false;
    std::int64_t ackTimeout_ = kDefaultTimeout;
    bool enqEnforced_ = false;
};

} // namespace oxdrv
