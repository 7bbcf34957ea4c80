// Each test process works in a driver folder of its own, so parallel cases never share a log
// configuration, log files or cache files. The handle tests open their handles on the stub
// device (no register is reached); the transport tests put the library's own protocol
// detector back and talk to the register emulator.
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

#include "fiscal_printer/model_table.h"
#include "fiscal_printer/stub_detector.h"

int main(int argc, char **argv)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "rvk10-test-XXXXXX").string();
    if (const char *folder = mkdtemp(pattern.data()))
        setenv("RVK10_HOME", folder, 1);
    unsetenv("KMV10_AO_CONFIG");
    unsetenv("RVK10_STAT_HOST");
    Rvk10::FiscalPrinter::ModelTable::setProtocolDetector([](void *handle, const Rvk10::FiscalPrinter::Settings &settings) {
        return new Rvk10::FiscalPrinter::StubDetector(handle, settings, Rvk10::FiscalPrinter::StubDetector::Local);
    });
    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    std::error_code ignored;
    std::filesystem::remove_all(pattern, ignored);
    return result;
}
