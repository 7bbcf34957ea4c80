/*
 * Binds each command code the emulated register answers to the member function that carries it
 * out. A row holds a pointer to a member, so it needs a Register object to run on, and the
 * handlers all share one shape: read fields from the Request, throw CommandError to refuse, append
 * the reply to the Answer. They pass data to each other through the register's members, so some
 * rows depend on earlier commands: an upload comes before the 2D barcode that prints it, and a
 * marking code is checked before it can be accepted.
 */
#include "Register.h"

namespace emu {

// The commands the register knows: code, name, which password it takes, whether
// it prints (refused without paper or while the register waits for the continue
// command), and its handler. Every other code is answered with 0x37.
const std::vector<Register::CommandSpec>& Register::commandTable()
{
    using R = Register;
    // Short names for the access levels, so that a row of the table fits on one line.
    constexpr Access none = Access::None, any = Access::Any, admin = Access::Admin;
    // Built once, on the first call, and shared by every Register. The print flag has to match
    // what a handler does. Opening a receipt, adding an operation and the subtotal print nothing,
    // so they carry false and a receipt can be filled without paper; closing it prints the lines
    // and carries true. Continue printing must stay false, because its handler is what clears
    // m_awaitContinue: with true it would be refused in the very state it is there to end.
    static const std::vector<CommandSpec> table = {
        // status and information
        {0x10, "short status", any, false, &R::cmdShortStatus},
        {0x11, "long status", any, false, &R::cmdLongStatus},
        {0xD1, "printer status", any, false, &R::cmdPrinterStatus},
        {0xFC, "device model", none, false, &R::cmdDeviceModel},
        {0xF7, "model parameters", none, false, &R::cmdModelParameters},
        {0x6B, "error text", none, false, &R::cmdErrorText},
        {0x1A, "money register", any, false, &R::cmdMoneyRegister},
        {0xFE, "plain transfer on", none, false, &R::cmdPlainTransfer},
        // receipts, cash and sessions
        {0x8D, "open receipt", any, false, &R::cmdOpenReceipt},
        {0xFF46, "operation", any, false, &R::cmdOperation},
        {0x89, "subtotal", any, false, &R::cmdSubtotal},
        {0xFF45, "close receipt", any, true, &R::cmdCloseReceipt},
        {0x88, "cancel receipt", any, true, &R::cmdCancelReceipt},
        {0x50, "cash in", any, true, &R::cmdCashIn},
        {0x51, "cash out", any, true, &R::cmdCashOut},
        {0xE0, "open session", any, true, &R::cmdOpenSession},
        {0x40, "X report", any, true, &R::cmdXReport},
        {0x41, "Z report", any, true, &R::cmdZReport},
        // fiscal storage
        {0xFF01, "fs status", any, false, &R::cmdFsStatus},
        {0xFF03, "fs validity", any, false, &R::cmdFsValidity},
        {0xFF04, "fs version", any, false, &R::cmdFsVersion},
        {0xFF09, "fs registration results", any, false, &R::cmdFsRegistrationResults},
        {0xFF0C, "fs document tlv", any, false, &R::cmdFsDocumentTlv},
        {0xFF0E, "fs registration tag", any, false, &R::cmdFsRegistrationTag},
        {0xFF30, "fs buffer data", any, false, &R::cmdFsBufferData},
        {0xFF31, "fs buffer block", any, false, &R::cmdFsBufferBlock},
        {0xFF32, "fs start write", any, false, &R::cmdFsStartWrite},
        {0xFF33, "fs write block", any, false, &R::cmdFsWriteBlock},
        {0xFF40, "fs session parameters", any, false, &R::cmdFsSessionParameters},
        {0xFF41, "fs begin open session", any, false, &R::cmdFsBeginOpenSession},
        {0xFF42, "fs begin close session", any, false, &R::cmdFsBeginCloseSession},
        {0xFF4D, "fs operation tlv", any, false, &R::cmdFsOperationTlv},
        {0xFF64, "fs uploaded tlv", any, false, &R::cmdFsUploadedTlv},
        {0xFF74, "fs implementation", any, false, &R::cmdFsImplementation},
        // printing, tables and uploads
        {0x2F, "print line", any, true, &R::cmdPrintLine},
        {0x29, "feed", any, true, &R::cmdFeed},
        {0x53, "finish document", any, true, &R::cmdFinishDocument},
        {0xB0, "continue printing", any, false, &R::cmdContinuePrinting},
        {0x26, "font parameters", any, false, &R::cmdFontParameters},
        {0xC2, "print barcode", any, true, &R::cmdPrintBarcode},
        {0xDE, "print 2D barcode", any, true, &R::cmdPrint2DBarcode},
        {0xDD, "upload data", any, false, &R::cmdUploadData},
        {0x4E, "load graphics", any, false, &R::cmdLoadGraphics},
        {0x4D, "print graphics", any, true, &R::cmdPrintGraphics},
        {0x1F, "read table", admin, false, &R::cmdReadTable},
        {0x1E, "write table", admin, false, &R::cmdWriteTable},
        {0x2D, "table structure", admin, false, &R::cmdTableStructure},
        {0x2E, "field structure", admin, false, &R::cmdFieldStructure},
        // marking codes
        {0xFF61, "check marking code", any, false, &R::cmdCheckMarkingCode},
        {0xFF69, "accept marking code", any, false, &R::cmdAcceptMarkingCode},
        {0xFF67, "assign marking code", any, false, &R::cmdAssignMarkingCode},
    };
    // The table has static storage, so the reference and the name pointers in it stay valid after
    // the call.
    return table;
}

} // namespace emu
