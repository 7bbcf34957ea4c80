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
    std::string m_task;
    std::wstring m_result;
};

}
