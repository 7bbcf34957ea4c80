#pragma once

#include <string>
#include <vector>

#include "fiscal_printer/task.h"

namespace Rvk10::FiscalPrinter::Tasks {

// A JSON task of type "methodCall": one C entry of the library, by name, with typed input
// parameters; its answer lists the handle's output parameters after the call.
class MethodCall : public Task {
public:
    using Entry = int (*)(void *handle);

    void parse(const Json::Value &task, bool validateOnly) override;
    void execute(void *handle) override;
    std::wstring result() override { return m_result; }

    // The entry of a method name, or null when a task may not call it.
    static Entry entryOf(const std::string &name);

private:
    struct Parameter {
        int id;
        int type;
        Json::Value value;
        std::wstring text;
        std::vector<unsigned char> bytes;
    };

    Entry m_entry = nullptr;
    std::vector<Parameter> m_parameters;
    std::wstring m_result;
    bool m_fileParameter = false;
    bool m_fileWrite = false;
};

}
