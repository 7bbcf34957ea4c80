#pragma once

// The entries of the RR-Electro bridge module (libvl4rrelectro.so, built
// from module/rrelectrobridge.cpp): the only part of the program linked to
// the second driver library (liboxdrvjson) and the libraries it pulls in.
// The RR-Electro driver opens it at its first call to a register
// (RRElectroLibrary), so that the terminal starts without them.

#include <cstdint>

extern "C" {

// How a look at a register's open document ended.
struct Vl4RRElectroSettlement
{
    // The step that failed, with the library's result in `code`: none (the
    // whole look was made), the connection, the status query, the cancellation.
    enum Step { Done = 0, Connect = 1, Status = 2, Cancel = 3 };
    int step;
    int code;
    // A document was open on the register when its status was read, and
    // stays open (not cancelled, or the cancellation failed).
    int open;
    // The open document was cancelled.
    int cancelled;
};

// The library's JSON requests: kkt_driver::request and kkt_driver::response.
int vl4_rrelectro_request(const char* task);
int vl4_rrelectro_response(char* buffer);

// Through the library's classic interface, to the register at `uri`: whether
// a document is open on it and, with `cancel`, cancels it (with the operator
// `password`). The connection is closed again before it returns.
void vl4_rrelectro_settle_open_document(const char* uri, std::uint32_t password, int cancel,
                                        Vl4RRElectroSettlement* outcome);

} // extern "C"
