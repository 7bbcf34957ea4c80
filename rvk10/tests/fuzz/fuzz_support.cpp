/*
 * Gives the harnesses one prepared process and one long-lived handle. fuzzEnvironment does its
 * work on the first call and returns at once on later ones; fuzzHandle calls it before creating
 * the handle, so that the folder, the cleared variables and the stub detector are in place by
 * then.
 */
#include "fuzz_support.h"

#include <cstdlib>
#include <filesystem>
#include <string>

#include "fiscal_printer/model_table.h"
#include "fiscal_printer/stub_detector.h"
#include "librvk10.h"
#include "scripting/utf8_repair.h"
#include "utils/encodings.h"

void fuzzEnvironment()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    // Static, so that the exit handler can use it without a capture; it is built before the
    // handler is registered and so outlives it. mkdtemp writes the final name over the X's in
    // place.
    static std::string folder = (std::filesystem::temp_directory_path() / "rvk10-fuzz-XXXXXX").string();
    if (mkdtemp(folder.data())) {
        setenv("RVK10_HOME", folder.c_str(), 1);
        // The folder and the library's logs in it go with the process.
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
        });
    }
    unsetenv("KMV10_AO_CONFIG");
    unsetenv("RVK10_STAT_HOST");
    unsetenv("RVK10_STAT_KEY");
    Rvk10::FiscalPrinter::ModelTable::setProtocolDetector([](void *handle, const Rvk10::FiscalPrinter::Settings &settings) {
        return new Rvk10::FiscalPrinter::StubDetector(handle, settings, Rvk10::FiscalPrinter::StubDetector::Local);
    });
}

std::wstring fuzzText(const std::uint8_t *data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char *>(data), size);
    return Rvk10::Utils::Encodings::to_wchar(Rvk10::Scripts::repairUtf8(bytes), Rvk10::Utils::Encodings::UTF8);
}

void *fuzzHandle()
{
    static void *handle = [] {
        fuzzEnvironment();
        void *made = nullptr;
        librvk_create(&made);
        // An input that loops or allocates without end costs a second and 64 MiB at most.
        librvk_set_single_setting(made, LIBRVK_SETTING_SCRIPT_TIME_LIMIT, L"1000");
        librvk_set_single_setting(made, LIBRVK_SETTING_SCRIPT_HEAP_LIMIT, L"64");
        // The two limits are only staged until this call, so it comes before the open.
        librvk_apply_single_settings(made);
        librvk_open(made);
        return made;
    }();
    return handle;
}
