#pragma once

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

#include "test_handle.h"
#include "utils/encodings.h"

inline std::string utf8(const std::wstring &text)
{
    return Rvk10::Utils::Encodings::to_char(text, Rvk10::Utils::Encodings::UTF8);
}

inline std::wstring wide(const std::string &text)
{
    return Rvk10::Utils::Encodings::to_wchar(text, Rvk10::Utils::Encodings::UTF8);
}

// An executable script, its parameters, the error it ends with and, without one, its result.
struct ScriptCase {
    const wchar_t *code;
    const wchar_t *params;
    int error;
    std::wstring result;
};

// A handle opened on the stub device with the scripting engine, and a scripts folder of its own.
class ScriptEngineFixture : public testing::Test {
protected:
    void SetUp() override
    {
        m_folder = std::filesystem::temp_directory_path() / ("rvk10-scripts-" + std::to_string(::getpid()) + "-" +
                                                             testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_folder);
        librvk_set_single_setting(handle, LIBRVK_SETTING_SCRIPTS_PATH, m_folder.wstring().c_str());
        ASSERT_EQ(librvk_apply_single_settings(handle), 0);
        ASSERT_EQ(librvk_open(handle), 0);
    }

    void TearDown() override
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }

    // Runs a JSON task text; answers the C entry's result.
    int run(const std::wstring &task)
    {
        handle.setText(LIBRVK_PARAM_JSON_DATA, task);
        return librvk_process_json(handle);
    }

    std::wstring answer() const { return handle.text(LIBRVK_PARAM_JSON_DATA); }

    // Runs an executable script with its parameters; answers the C entry's result.
    int exec(const std::wstring &code, const std::wstring &params = std::wstring())
    {
        handle.setText(LIBRVK_PARAM_SCRIPT_CODE, code);
        if (!params.empty())
            handle.setText(LIBRVK_PARAM_SCRIPT_PARAMS, params);
        return librvk_exec_driver_script(handle);
    }

    std::wstring scriptResult() const { return handle.text(LIBRVK_PARAM_SCRIPT_RESULT); }

    template<std::size_t N>
    void expectScripts(const ScriptCase (&cases)[N])
    {
        for (const ScriptCase &c : cases) {
            SCOPED_TRACE(testing::Message() << utf8(c.code));
            EXPECT_EQ(exec(c.code, c.params), c.error ? -1 : 0) << utf8(handle.description());
            EXPECT_EQ(handle.code(), c.error);
            if (c.error == 0 || c.error > 1000) {
                EXPECT_EQ(scriptResult(), c.result);
            }
        }
    }

    int upload(int type, const std::wstring &name, const std::wstring &code)
    {
        librvk_set_param_int(handle, LIBRVK_PARAM_SCRIPT_TYPE, static_cast<unsigned>(type));
        handle.setText(LIBRVK_PARAM_SCRIPT_CODE, code);
        handle.setText(LIBRVK_PARAM_SCRIPT_NAME, name);
        return librvk_upload_driver_script(handle);
    }

    void writeScript(const std::string &file, const std::string &text) const
    {
        std::ofstream(m_folder / file) << text;
    }

    std::string folder() const { return m_folder.string(); }

    TestHandle handle;

private:
    std::filesystem::path m_folder;
};
