#include "fiscal_printer/model_table.h"

#include <map>
#include <mutex>

#include "fiscal_printer/stub_detector.h"
#include "services/remote_detector.h"
#include "services/rpc_detector.h"
#include "transports/orbek_protocol_detector.h"

namespace Rvk10::FiscalPrinter {

namespace {

struct DetectorFactories {
    std::mutex mutex;
    ModelTable::DetectorFactory protocol;
    ModelTable::DetectorFactory hostTerminal;
    ModelTable::DetectorFactory remoteServer;
};

DetectorFactories &detectorFactories()
{
    static DetectorFactories factories;
    return factories;
}

using FactorySlot = ModelTable::DetectorFactory DetectorFactories::*;

void installFactory(FactorySlot slot, ModelTable::DetectorFactory factory)
{
    std::lock_guard<std::mutex> lock(detectorFactories().mutex);
    detectorFactories().*slot = std::move(factory);
}

// The installed factory, else the library's own detector (`builtIn`), else the stub.
FiscalPrinterDetector *createFrom(FactorySlot slot, void *handle, const Settings &settings, StubDetector::Kind fallback,
                                  ModelTable::DetectorFactory builtIn = nullptr)
{
    ModelTable::DetectorFactory factory;
    {
        std::lock_guard<std::mutex> lock(detectorFactories().mutex);
        factory = detectorFactories().*slot;
    }
    if (!factory)
        factory = builtIn;
    return factory ? factory(handle, settings) : new StubDetector(handle, settings, fallback);
}

}

const std::vector<ModelTable::FiscalPrinterDescription> &ModelTable::descriptions()
{
    static const std::vector<FiscalPrinterDescription> table = [] {
        std::vector<FiscalPrinterDescription> list;
        for (std::size_t i = 0; i < rowCount; ++i) {
            const Row &row = rows[i];
            const bool hostTerminal = row.model == HOST_TERMINAL_MODEL;
            list.push_back(FiscalPrinterDescription{row.model, row.description,
                                                    hostTerminal ? DetectorFactory(&createHostTerminalDetector)
                                                                 : DetectorFactory(&createProtocolDetector),
                                                    true, row.inList1C, row.listed, true, i == 0});
        }
        return list;
    }();
    return table;
}

const ModelTable::FiscalPrinterDescription *ModelTable::find(int model)
{
    static const std::map<int, const FiscalPrinterDescription *> detectors = [] {
        std::map<int, const FiscalPrinterDescription *> map;
        for (const auto &description : descriptions())
            if (description.connectable)
                map[description.model] = &description;
        return map;
    }();
    const auto found = detectors.find(model);
    return found == detectors.end() ? nullptr : found->second;
}

void ModelTable::setProtocolDetector(DetectorFactory factory)
{
    installFactory(&DetectorFactories::protocol, std::move(factory));
}

void ModelTable::setHostTerminalDetector(DetectorFactory factory)
{
    installFactory(&DetectorFactories::hostTerminal, std::move(factory));
}

void ModelTable::setRemoteServerDetector(DetectorFactory factory)
{
    installFactory(&DetectorFactories::remoteServer, std::move(factory));
}

FiscalPrinterDetector *ModelTable::createProtocolDetector(void *handle, const Settings &settings)
{
    return createFrom(&DetectorFactories::protocol, handle, settings, StubDetector::Local,
                      &Orbek::OrbekProtocolDetector::create);
}

FiscalPrinterDetector *ModelTable::createHostTerminalDetector(void *handle, const Settings &settings)
{
    return createFrom(&DetectorFactories::hostTerminal, handle, settings, StubDetector::Remote,
                      &Remote::RemoteDetector::create);
}

FiscalPrinterDetector *ModelTable::createRemoteServerDetector(void *handle, const Settings &settings)
{
    return createFrom(&DetectorFactories::remoteServer, handle, settings, StubDetector::Remote,
                      &Remote::RPCDetector::create);
}

}
