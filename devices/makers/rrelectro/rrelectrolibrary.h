#pragma once

#include "devices/makers/rrelectro/rrelectrobridge.h"
#include "devices/shared/driverlibrary.h"

// The RR-Electro bridge module's entries (rrelectrobridge.h), resolved once
// from the module opened by its name at the first call to a register: with
// it the second driver library loads. The entries are called only while it
// is loaded.
class RRElectroLibrary : public KktPrintingShared::DriverLibrary
{
public:
    // The module of the process: loaded by its first caller, on whatever
    // thread, once.
    static const RRElectroLibrary& instance();

    explicit RRElectroLibrary(const char* fileName);

    decltype(&vl4_rrelectro_request) request = nullptr;
    decltype(&vl4_rrelectro_response) response = nullptr;
    decltype(&vl4_rrelectro_settle_open_document) settle_open_document = nullptr;
};
