/*
 * Binds three entry points of the shared driver library to members, in one instance built on the
 * first call and shared afterwards.
 */
#include "devices/makers/rrelectro/rrelectrolibrary.h"

const RRElectroLibrary& RRElectroLibrary::instance()
{
    static const RRElectroLibrary library("libvl4rrelectro.so");
    return library;
}

RRElectroLibrary::RRElectroLibrary(const char* fileName) : DriverLibrary(fileName)
{
    resolve(request, "vl4_rrelectro_request");
    resolve(response, "vl4_rrelectro_response");
    resolve(settle_open_document, "vl4_rrelectro_settle_open_document");
}
