#include "devices/makers/rrelectro/rrelectrobridge.h"

#include "classic/classic_interface.h"
#include "json/kkt_driver.h"

#include <string>

int vl4_rrelectro_request(const char* task)
{
    return kkt_driver::request(task);
}

int vl4_rrelectro_response(char* buffer)
{
    return kkt_driver::response(buffer);
}

void vl4_rrelectro_settle_open_document(const char* uri, std::uint32_t password, int cancel, Vl4RRElectroSettlement* outcome)
{
    // The register's mode while a document is open (its low four bits).
    constexpr int OpenDocumentMode = 8;
    *outcome = {Vl4RRElectroSettlement::Done, 0, 0, 0};
    kkt_driver::classic_interface ci;
    ci.Set_ConnectionURI(std::string(uri));
    if (const int r = ci.Connect(); r != 0) {
        *outcome = {Vl4RRElectroSettlement::Connect, r, 0, 0};
        return;
    }
    ci.Set_Password(password);
    if (const int r = ci.GetECRStatus(); r != 0) {
        *outcome = {Vl4RRElectroSettlement::Status, r, 0, 0};
    } else {
        outcome->open = (ci.Get_ECRMode() & 0x0F) == OpenDocumentMode;
        if (outcome->open && cancel) {
            if (const int r = ci.CancelCheck(); r != 0) {
                outcome->step = Vl4RRElectroSettlement::Cancel;
                outcome->code = r;
            } else {
                outcome->cancelled = 1;
                outcome->open = 0;
            }
        }
    }
    ci.Disconnect();
}
