#pragma once

#include <cstddef>
#include <functional>
#include <vector>

namespace Rvk10::FiscalPrinter {

class FiscalPrinterDetector;
class Settings;

// The register models the driver knows (rows generated from rvk10/data/models.tsv) and the
// detector each one opens with.
class ModelTable {
public:
    struct Row {
        int model;
        const wchar_t *description;
        bool listed;
        bool inList1C;
    };
    static const Row rows[];
    static const std::size_t rowCount;

    using DetectorFactory = std::function<FiscalPrinterDetector *(void *handle, const Settings &settings)>;

    // One row of the model description table.
    struct FiscalPrinterDescription {
        int model;
        const wchar_t *description;
        DetectorFactory createDetector;
        bool inOrbekOnlyList;
        bool inList1C;
        bool listed;
        bool connectable;
        bool inAutoList;
    };

    static const std::vector<FiscalPrinterDescription> &descriptions();
    // The connectable row of a model, or null.
    static const FiscalPrinterDescription *find(int model);

    // The detectors of the protocol layers: the local protocol detector (every register
    // model; the library's own protocol detector unless another is installed), the detector
    // of a register built into a host terminal (pseudo-model 99999) and the remote driver
    // server's detector. Until a layer installs one of the last two, the stub detectors stand
    // in; installing an empty factory brings back the default.
    static void setProtocolDetector(DetectorFactory factory);
    static void setHostTerminalDetector(DetectorFactory factory);
    static void setRemoteServerDetector(DetectorFactory factory);
    static FiscalPrinterDetector *createProtocolDetector(void *handle, const Settings &settings);
    static FiscalPrinterDetector *createHostTerminalDetector(void *handle, const Settings &settings);
    static FiscalPrinterDetector *createRemoteServerDetector(void *handle, const Settings &settings);

    static const int HOST_TERMINAL_MODEL = 99999;
};

}
