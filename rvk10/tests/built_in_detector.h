#pragma once

#include <gtest/gtest.h>

#include "emulator_link.h"
#include "fiscal_printer/model_table.h"
#include "fiscal_printer/stub_detector.h"

// The library's own protocol detector for the length of a test (the test main installs the
// stub for the handle tests), with link time-outs short enough for the register emulator.
class BuiltInDetector : public ::testing::Test {
protected:
    void SetUp() override
    {
        Rvk10::FiscalPrinter::ModelTable::setProtocolDetector(nullptr);
        Rvk10::FiscalPrinter::Orbek::Orbek50FiscalPrinter::setLinkTimings(testTimings());
    }
    void TearDown() override
    {
        Rvk10::FiscalPrinter::ModelTable::setProtocolDetector([](void *handle, const Rvk10::FiscalPrinter::Settings &settings) {
            return new Rvk10::FiscalPrinter::StubDetector(handle, settings, Rvk10::FiscalPrinter::StubDetector::Local);
        });
    }
};
