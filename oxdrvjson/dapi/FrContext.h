#pragma once
// A driver context of the dapi interface: its execution context, the host's
// log channel, its register and the answer of its last command. Everything a
// context holds is guarded by its own lock, so that two registers served in
// one process never mix their answers.

#include "dapi/DeclarativeExecutionContext.h"
#include "dapi/dapi.h"

#include <memory>
#include <mutex>
#include <string>

namespace oxdrv {
class HaldenFiscalPrinter;
}

struct dapi_fr_context {
    dapi_fr_context(oxdrv::dapi::DeclarativeExecutionContext&& context, dapi_log_callback callback, void* user);
    ~dapi_fr_context();

    oxdrv::dapi::DeclarativeExecutionContext execution;
    dapi_log_callback callback;
    void* user;

    std::mutex mutex;
    std::unique_ptr<oxdrv::HaldenFiscalPrinter> device;
    std::string answer;
    // The marking-check exchange of the online code check, made on first use.
    dapi_crpt_exchange_context* crpt = nullptr;
};
