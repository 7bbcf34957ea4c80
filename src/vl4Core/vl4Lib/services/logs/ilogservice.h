#pragma once

#include "appcore/iservice.h"

// Base of the log service: the process-wide sink of the log lines.
//
// Not yet doing its work: this edition installs no log hook and no message
// handler; it only keeps which object is the registered sink.
class ILogService : public IService
{
    Q_OBJECT
public:
    using IService::IService;
    ~ILogService() override;

    // The registered sink, or null.
    static ILogService* sink();
    // Makes the service the process-wide sink (null clears it).
    static void registerSink(ILogService* service);
};
