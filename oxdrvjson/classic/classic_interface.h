#pragma once
// The classic property-and-method interface to one register: callers write
// input properties with Set_ accessors, call a method, and read output
// properties with Get_ accessors. Every method answers an int result code (0
// success, 1 to 255 the register's error byte, negative the driver's codes);
// no method lets an exception escape. A method called on an interface from
// inside one of that interface's own methods (from the host's log callback) is
// refused with -3 and changes nothing; a Set_ accessor called that way stores
// nothing, and the Get_ accessors answer as anywhere.

#include <cstdint>
#include <string>
#include <vector>

namespace kkt_driver {

class classic_interface {
public:
    enum TBarcodeAlignment : std::int32_t { baCenter = 0, baLeft = 1, baRight = 2 };
    enum TFinishDocumentMode : std::int32_t { fdmTrailerDisabled = 0, fdmTrailerEnabled = 1 };

    class Impl;

    classic_interface();
    ~classic_interface();
    classic_interface(const classic_interface&) = delete;
    classic_interface& operator=(const classic_interface&) = delete;
    classic_interface(classic_interface&&) = delete;
    classic_interface& operator=(classic_interface&&) = delete;

    int CancelCheck();
    int CashIncome();
    int CashOutcome();
    int CheckSubTotal();
    int Connect();
    int ContinuePrint();
    int Disconnect();
    int FeedDocument();
    int GetCashReg();
    int GetDeviceMetrics();
    int GetECRStatus();
    int OpenCheck();
    int OpenCheckNDS20();
    int PrintBarCode();
    int PrintReportWithoutCleaning();
    int ReadTable();
    int WriteTable();
    int PrintStringWithFont();
    int GetFontMetrics();
    int WaitForPrinting();
    int FindDevice();
    int FinishDocument();
    int PrintBarcodeGraph();
    int ReadModelParamValue();
    int LoadAndPrint2DBarcode();
    int LoadGraphics512();
    int PrintGraphics512();
    int FNGetExpirationTime();
    int FNGetStatus();
    int FNGetVersion();
    int FNOpenSession();
    int FNBeginCloseSession();
    int FNBeginOpenSession();
    int FNCloseSession();
    int FNGetCurrentSessionParams();
    int FNGetFiscalizationResult();
    int FNCloseCheckEx();
    int FNSendTag();
    int FNOperation();
    int FNAddTag();
    int FNBeginSTLVTag();
    int FNSendSTLVTag();
    int FNSendSTLVTagOperation();
    int FNSendTagOperation();
    int FNCheckItemBarcode2();
    int FNRequestRegistrationTLV();
    int FNOpenCheckCorrection();
    int FNOpenCheckCorrectionNDS20();
    int FNSendItemBarcode();
    int FNAcceptMarkingCode();
    int FNAcceptMakringCode();
    int FNDeclineMarkingCode();
    int FNGetImplementation();

    // The getters and the plain setters, generated from the property table.
#include "classic/ClassicAccessorDecls.inc"

    // Setters that do more than store the value.
    void Set_BarCode(const std::string& value);
    void Set_LineDataHex(const std::string& value);
    void Set_ConnectionURI(const std::string& value);
    // The password is never written to the log.
    void Set_Password(std::uint32_t value);

private:
    template <class Operation>
    int call(const char* name, Operation operation);

    Impl* impl_;
};

} // namespace kkt_driver
