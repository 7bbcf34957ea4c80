#pragma once

#include <string>

#include "fiscal_printer/task.h"

namespace Rvk10::FiscalPrinter::Tasks {

// A JSON task run by the script of its type in the call's script context.
class ScriptTask : public Task {
public:
    explicit ScriptTask(Scripts::Context *context) : m_context(context) {}

    void parse(const Json::Value &task, bool validateOnly) override;
    void execute(void *handle) override;
    std::wstring result() override { return m_result; }

private:
    Scripts::Context *m_context;
    std::wstring m_type;
    // The task given to parse, which the caller keeps until execute has returned.
    const Json::Value *m_task = nullptr;
    std::wstring m_result;
};

}
