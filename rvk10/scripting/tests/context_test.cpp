// The script engine through the C entries of a handle on the stub device: executable scripts
// and what they answer, the host object Rvk, the globals, the module loader, and the JSON-task
// scripts found by type (uploaded, user file, built in).
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <json/value.h>
#include <string>

#include "debug_log.h"
#include "decimal_comma_locale.h"
#include "script_engine_fixture.h"
#include "scripting/duktape_context.h"
#include "scripting/module_search.h"
#include "utils/json_utils.h"

// Drives the script engine through a handle, as a host application would, and compares error
// codes, descriptions and answers. exec runs a text as an executable script, whose value
// scriptResult reads; run processes a JSON task, whose type picks a script and whose outcome is
// read by answer. writeScript puts script files into the fixture's folder and upload hands a
// script to the library, so both must come before the run that needs them. The requests of a test
// share one handle and may share its engine, which several tests rely on when one script follows
// another.
TEST_F(ScriptEngineFixture, ExecutableScriptsAnswerTheirValuesAsText)
{
    const ScriptCase cases[] = {
        {L"return 5", L"", 0, L"5"},
        {L"return 2.5", L"", 0, L"2.5"},
        {L"return 'Касса'", L"", 0, L"Касса"},
        {L"return true", L"", 0, L"true"},
        {L"return null", L"", 0, L"null"},
        {L"var x = 1;", L"", 0, L""},
        {L"return new Uint8Array([1, 171])", L"", 0, L"01 AB"},
        {L"return {a: [1, 'б']}", L"", 0, L"{\"a\":[1,\"б\"]}"},
        {L"return __scriptParams", L"", 0, L"{}"},
        {L"return __scriptParams", L"[1,2]", 0, L"[1,2]"},
        {L"return __scriptParams.a", L"{\"a\":7}", 0, L"7"},
        {L"return 1", L"5", LIBRVK_ERROR_INVALID_SCRIPT_PARAMS, L""},
        {L"return 1", L"{", LIBRVK_ERROR_INVALID_SCRIPT_PARAMS, L""},
        {L"return Rvk.ok({x: 1})", L"", 0, L"{\"x\":1}"},
        {L"return Rvk.ok()", L"", 0, L""},
        {L"return Rvk.result(Rvk.LIBRVK_ERROR_INVALID_RECEIPT_TYPE)", L"", LIBRVK_ERROR_INVALID_RECEIPT_TYPE, L""},
        {L"return Rvk.result(1234, 'своя ошибка', {a: 1})", L"", 1234, L"{\"a\":1}"},
        // A text with a lone surrogate still answers valid text.
        {L"return 'a' + String.fromCharCode(0xD800) + 'b'", L"", 0, L"a\uFFFDb"},
        {L"return 'a' + String.fromCharCode(0xD83D, 0xDE00)", L"", 0, L"a\U0001F600"},
    };
    expectScripts(cases);
    EXPECT_EQ(exec(L"return Rvk.result(99999)"), -1);
    EXPECT_EQ(handle.description(), L"Неизвестная ошибка");
    EXPECT_EQ(exec(L"return Rvk.result(Rvk.LIBRVK_ERROR_NOT_SUPPORTED)"), -1);
    EXPECT_EQ(handle.description(), L"Не поддерживается в данной версии");
}

// Each script puts the Result's fields into an Rvk.ok instead of returning the Result itself, so
// that the script succeeds and the kept code can be read. JSON.stringify turns the code into text;
// JSON has no Infinity or NaN, so both become null.
TEST_F(ScriptEngineFixture, ResultCodesNoIntHoldsGetTheUnknownErrorText)
{
    // The code is kept as given; only its table text is looked up, as for any code the table
    // lacks.
    const struct {
        const wchar_t *code;
        std::wstring description;
    } cases[] = {
        {L"1e300", L"1e+300"},
        {L"-1e300", L"-1e+300"},
        {L"2147483648", L"2147483648"},
        {L"-2147483649", L"-2147483649"},
        {L"Infinity", L"null"},
        {L"NaN", L"null"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(utf8(c.code));
        ASSERT_EQ(exec(std::wstring(L"var r = Rvk.result(") + c.code + L"); "
                       L"return Rvk.ok([r.errorDescription, JSON.stringify(r.error)])"),
                  0)
            << utf8(handle.description());
        EXPECT_EQ(scriptResult(), L"[\"Неизвестная ошибка\",\"" + c.description + L"\"]");
    }
    // 2.9 is looked up as 2. The quotes in the result come from Rvk.ok, which answers its value as
    // JSON, while a text returned directly comes back bare.
    ASSERT_EQ(exec(L"return Rvk.ok(Rvk.result(2.9).errorDescription)"), 0);
    EXPECT_EQ(scriptResult(), L"\"Нет связи\"") << "a code within the range is truncated";
}

TEST_F(ScriptEngineFixture, AScriptAnsweringACodeNoIntHoldsFails)
{
    // Infinity and NaN are written out as null, which once read as success; a code past the
    // range once ended as the library's own internal error.
    const wchar_t *const codes[] = {L"Infinity", L"-Infinity", L"NaN", L"1e300", L"-1e300", L"2147483648"};
    // Each code goes through both ways of running a script, because the direct script and the
    // task's execute() must refuse it alike. Neither the script's own text nor its partial value
    // makes the Result acceptable.
    for (const wchar_t *code : codes) {
        SCOPED_TRACE(utf8(code));
        EXPECT_EQ(exec(std::wstring(L"return Rvk.result(") + code + L", 'своя')"), -1);
        EXPECT_EQ(handle.code(), LIBRVK_ERROR_DRIVER_SCRIPT_ERROR);
        EXPECT_NE(handle.description().find(L"Код ошибки результата"), std::wstring::npos) << utf8(handle.description());
        writeScript("json_badCode.js",
                    "function execute() { return Rvk.result(" + utf8(code) + ", 'своя', {partial: 1}); }\n");
        EXPECT_EQ(run(L"{\"type\": \"badCode\"}"), -1);
        EXPECT_EQ(handle.code(), LIBRVK_ERROR_DRIVER_SCRIPT_ERROR);
    }
    // The handle serves the next script, and codes an int holds answer as before.
    ASSERT_EQ(exec(L"return Rvk.result(-2147483648, 'край')"), -1);
    EXPECT_EQ(handle.description(), L"край");
    ASSERT_EQ(exec(L"return Rvk.result(0, 'да', 7)"), 0);
    EXPECT_EQ(scriptResult(), L"7");
}

TEST_F(ScriptEngineFixture, HostObjectAndGlobals)
{
    // Some rows show rules rather than values. The constants tried here ignore assignment, and
    // LIBRVK_PARAM_TEXT is left out of Object.keys. ToUInt32(-1) wraps to 4294967295 and
    // ToUInt16(65537) to 65537 - 65536 = 1. An undefined value is an error for setParam unless
    // IGNORE_IF_EMPTY is passed. raise() throws an EvalError after a failed call and does nothing
    // when no call has failed. A rejected argument or an uncaught error ends the script with
    // LIBRVK_ERROR_DRIVER_SCRIPT_ERROR.
    const ScriptCase cases[] = {
        {L"return Rvk.LIBRVK_PARAM_TEXT", L"", 0, L"65536"},
        {L"return Rvk.LIBRVK_PARAM_JSON_DATA", L"", 0, L"65645"},
        {L"return [Rvk.LIBRVK_OFD_CHANNEL_AUTO, Rvk.LIBRVK_OFD_CHANNEL_PROTO]", L"", 0, L"[2,2]"},
        {L"return [Rvk.LIBRVK_BC_0, Rvk.LIBRVK_PT_6, Rvk.LIBRVK_MCT12_AUTO, Rvk.LIBRVK_MCT12_UNKNOWN]", L"", 0, L"[1,5,256,0]"},
        {L"return Rvk.LIBRVK_UC_OTHERS", L"", 0, L"4294967295"},
        {L"return Rvk.LIBRVK_SETTING_TIME_ZONE", L"", 0, L"TimeZone"},
        {L"return Rvk.LIBRVK_ERROR_RECEIPT_PARSE_ERROR", L"", 0, L"501"},
        {L"Rvk.IGNORE_IF_EMPTY = 5; Rvk.LIBRVK_PARAM_TEXT = 1; return [Rvk.IGNORE_IF_EMPTY, Rvk.LIBRVK_PARAM_TEXT]", L"", 0,
         L"[1,65536]"},
        {L"return Object.keys(Rvk).indexOf('LIBRVK_PARAM_TEXT')", L"", 0, L"-1"},
        {L"return typeof Rvk.beep + ' ' + typeof Rvk.runFnCommand + ' ' + typeof Rvk.readDeviceSetting", L"", 0,
         L"function function function"},
        {L"return Rvk.version()", L"", 0, L"10.10.8.0"},
        {L"return [ToUInt32(-1), ToUInt16(65537), ToUInt32()]", L"", 0, L"[4294967295,1,0]"},
        {L"return JSON.stringify(new Result(0, ''))", L"", 0, L"{\"error\":0,\"isError\":false,\"errorDescription\":\"\"}"},
        {L"return new Result(7, 'd', {a: 1}).isError", L"", 0, L"true"},
        {L"var r = Rvk.ok(); return [r.error, r.errorDescription, r.result, r.events]", L"", 0,
         L"[0,\"Ошибок нет\",null,null]"},
        {L"return Rvk.result(99999).errorDescription", L"", 0, L"Неизвестная ошибка"},
        {L"return [Rvk.getParamInt(1), Rvk.getParamString(1), Rvk.getParamByteArray(1).length, "
         L"Rvk.getParamDateTime(1).getTime(), Rvk.isParamAvailable(1)]", L"", 0, L"[0,\"\",0,0,false]"},
        {L"Rvk.setParam(Rvk.LIBRVK_PARAM_TEXT, undefined, Rvk.IGNORE_IF_EMPTY); "
         L"Rvk.setParam(Rvk.LIBRVK_PARAM_TEXT, '', Rvk.IGNORE_IF_EMPTY); Rvk.setParam(1, 5); Rvk.setParam(2, true); "
         L"Rvk.setParam(3, new Date(0)); Rvk.setParam(4, new Uint8Array([1])); return Rvk.resetParams()", L"", 0, L"0"},
        {L"return Rvk.logWrite('FiscalPrinter', Rvk.LIBRVK_LOG_INFO, new Uint8Array([1, 0xAB, 0xFF]))", L"", 0, L"0"},
        {L"Rvk.raise(); return 'no error'", L"", 0, L"no error"},
        {L"Rvk.beep(); try { Rvk.raise(); } catch (e) { return e.name; }", L"", 0, L"EvalError"},
        {L"Rvk.setParam(1, undefined)", L"", LIBRVK_ERROR_DRIVER_SCRIPT_ERROR, L""},
        {L"Rvk.setParam(1, [1, 2])", L"", LIBRVK_ERROR_DRIVER_SCRIPT_ERROR, L""},
        {L"Rvk.setParam('a', 1)", L"", LIBRVK_ERROR_DRIVER_SCRIPT_ERROR, L""},
        {L"var beep = Rvk.beep; return beep()", L"", LIBRVK_ERROR_DRIVER_SCRIPT_ERROR, L""},
        // A method works on the Rvk object and on what inherits from it, on nothing else.
        {L"return Rvk.version.call(Object.create(Rvk))", L"", 0, L"10.10.8.0"},
        {L"return Rvk.version.call({})", L"", LIBRVK_ERROR_DRIVER_SCRIPT_ERROR, L""},
        {L"return Rvk.version.call('Rvk')", L"", LIBRVK_ERROR_DRIVER_SCRIPT_ERROR, L""},
        {L"var other = {version: Rvk.version}; return other.version()", L"", LIBRVK_ERROR_DRIVER_SCRIPT_ERROR, L""},
        {L"return Result(0, '')", L"", LIBRVK_ERROR_DRIVER_SCRIPT_ERROR, L""},
        {L"return new Result('0', '')", L"", LIBRVK_ERROR_DRIVER_SCRIPT_ERROR, L""},
        {L"throw new Error('сбой')", L"", LIBRVK_ERROR_DRIVER_SCRIPT_ERROR, L""},
        {L"return (", L"", LIBRVK_ERROR_DRIVER_SCRIPT_ERROR, L""},
    };
    expectScripts(cases);
    // One code covers a bad argument, a thrown error and a syntax error, so the descriptions are
    // what tells them apart.
    EXPECT_EQ(exec(L"Rvk.setParam(1, {})"), -1);
    EXPECT_NE(handle.description().find(L"Неподдерживаемый тип параметра"), std::wstring::npos) << handle.description().size();
    EXPECT_EQ(exec(L"throw new Error('сбой')"), -1);
    // rfind with position 0 tests for a prefix, so whatever follows the message does not matter.
    // The next check expects another prefix for text that does not parse.
    EXPECT_EQ(handle.description().rfind(L"Ошибка выполнения скрипта: Error: сбой", 0), 0u);
    EXPECT_EQ(exec(L"return ("), -1);
    EXPECT_EQ(handle.description().rfind(L"Ошибка разбора/выполнения скрипта: SyntaxError", 0), 0u);
}

// A number a script logs has its C-locale text (six decimals at most, no trailing zeros) while
// the host's numeric locale has a decimal comma.
TEST_F(ScriptEngineFixture, LoggedNumbersKeepTheirPointUnderADecimalCommaLocale)
{
    // The value is script source, so it is the engine that makes the number. 2.0000005 rounds up
    // at the sixth decimal to 2.000001, the sign of -0 is dropped, and 1e300 * 1e10 overflows to
    // infinity and is logged as inf.
    const struct {
        const wchar_t *value;
        const char *logged;
    } cases[] = {
        {L"12.5", "12.5"},          {L"0.1", "0.1"},       {L"1270.35", "1270.35"},
        {L"-3.000001", "-3.000001"}, {L"999999999.999999", "999999999.999999"},
        {L"1e12", "1000000000000"}, {L"2.0000005", "2.000001"}, {L"0", "0"},
        {L"-0", "0"},               {L"1e300 * 1e10", "inf"},
    };
    // Created before the scripts so that they run under it; where no such locale can be set, the
    // test is skipped with the reason.
    const DecimalCommaLocale locale;
    if (!locale.problem().empty())
        GTEST_SKIP() << locale.problem();
    const DebugLog log;
    for (const auto &c : cases)
        ASSERT_EQ(exec(std::wstring(L"return Rvk.logWrite('FiscalPrinter', Rvk.LIBRVK_LOG_INFO, ") + c.value + L")"), 0)
            << c.logged;
    // The lines a call kept are written when the logger is flushed.
    Rvk10::Logger::instance()->flush();
    const std::string text = log.text();
    // Each search starts after the last hit, so the lines must come in table order and one line
    // cannot serve two rows: 0 and -0 both log "0" and need a line each.
    std::size_t from = 0;
    for (const auto &c : cases) {
        const std::size_t at = text.find(std::string("[FiscalPrinter] ") + c.logged + "\n", from);
        ASSERT_NE(at, std::string::npos) << c.logged << " after " << text.substr(from, 200);
        from = at + 1;
    }
}

TEST_F(ScriptEngineFixture, FilesOfScripts)
{
    const std::wstring path = wide(folder() + "/lines.txt");
    const std::wstring params = L"{\"path\": \"" + path + L"\"}";
    // The file gets 6 letters, a line end and 100 times x. Closing a second time answers -1
    // instead of raising an error.
    ASSERT_EQ(exec(L"var f = FileOpen(__scriptParams.path, 'w'); var w = FileWrite(f, 'первая\\n' + new Array(101).join('x'));"
                   L"return [f.isValid, w, FileClose(f), FileClose(f)]", params), 0);
    EXPECT_EQ(scriptResult(), L"[true,0,0,-1]");
    // FileReadLine strips the line end and gives null when no line is left. FileReadAll still
    // returns the whole text afterwards, so it does not depend on how far the lines were read: 6 +
    // 1 + 100 = 107, counted in characters, although the Cyrillic letters take two bytes each in
    // UTF-8.
    ASSERT_EQ(exec(L"var f = FileOpen(__scriptParams.path, 'r'); var r = [FileReadLine(f), FileReadLine(f).length, "
                   L"FileReadLine(f), FileReadAll(f).length]; FileClose(f); return r", params), 0);
    EXPECT_EQ(scriptResult(), L"[\"первая\",100,null,107]");
    // A file that cannot be opened gives an object with isValid false, not an exception, and the
    // file functions answer it with null or -1. RemoveFile is given the existing file and returns
    // 0.
    ASSERT_EQ(exec(L"var f = FileOpen(__scriptParams.path + '.none', 'r'); return [f.isValid, FileReadLine(f), "
                   L"FileReadAll(f), FileClose(f), RenameFile(__scriptParams.path + '.none', 'x'), "
                   L"RemoveFile(__scriptParams.path)]", params), 0);
    EXPECT_EQ(scriptResult(), L"[false,null,null,-1,-1,0]");
}

// The three scripts return, throw, and drop the file object without keeping it in a variable; none
// of them calls FileClose.
TEST_F(ScriptEngineFixture, AFileAScriptLeavesOpenIsClosedWithWhatItWrote)
{
    const std::string path = folder() + "/left_open.txt";
    const std::wstring params = L"{\"path\": \"" + wide(path) + L"\"}";
    const struct {
        const wchar_t *code;
        int result;
    } cases[] = {
        {L"var f = FileOpen(__scriptParams.path, 'w'); FileWrite(f, 'строка'); return 1", 0},
        {L"var f = FileOpen(__scriptParams.path, 'w'); FileWrite(f, 'строка'); throw new Error('сбой')", -1},
        {L"FileWrite(FileOpen(__scriptParams.path, 'w'), 'строка')", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(utf8(c.code));
        // Removed first, so that the text written by the case before cannot pass for this one's.
        std::remove(path.c_str());
        EXPECT_EQ(exec(c.code, params), c.result);
        // Read as soon as exec has returned: the text must have reached the file by then, not when
        // the handle goes away.
        std::ifstream file(path, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        EXPECT_EQ(text, "строка");
    }
}

TEST_F(ScriptEngineFixture, ModulesUploadedBuiltInOrFromTheScriptsFolder)
{
    writeScript("local_tools.js", "exports.twice = function (x) { return 2 * x; };\n");
    // The file exists, yet require('rvk10_missing') gives an empty object below: the folder is not
    // used for that name.
    writeScript("rvk10_missing.js", "exports.found = true;\n");
    // A module that cannot be found is an empty object, not an error, while a name that is no text
    // fails the script. Two calls of require within a script give the same object.
    const ScriptCase cases[] = {
        {L"var u = require('rvk10_utils'); return [u.parseTaxType('vat20') === Rvk.LIBRVK_TAX_VAT20, "
         L"u.parseTaxType(20) === Rvk.LIBRVK_TAX_VAT20, String(u.parseTaxType('x')), u.parsePaymentObject('5abc'), "
         L"u.makeDotPath('items[0]', ''), u.extractKeyValue(u.MARKING_FN_CHECK_ERROR_REASON, 99)]", L"", 0,
         L"[true,true,\"undefined\",5,\"items[0]\",\"\"]"},
        {L"return require('local_tools').twice(21)", L"", 0, L"42"},
        {L"return require('local_tools') === require('local_tools')", L"", 0, L"true"},
        {L"return require('rvk10_missing')", L"", 0, L"{}"},
        {L"return require('../local_tools')", L"", 0, L"{}"},
        {L"return require('absent_module')", L"", 0, L"{}"},
        {L"return require(5)", L"", LIBRVK_ERROR_DRIVER_SCRIPT_ERROR, L""},
        // Names that are no module: empty, a folder, names of the loader's own bookkeeping.
        {L"return require('')", L"", 0, L"{}"},
        {L"return require('a_folder')", L"", 0, L"{}"},
        {L"return [require('__proto__'), require('hasOwnProperty'), require('constructor'), "
         L"require('local_tools').twice(2)]", L"", 0, L"[{},{},{},4]"},
    };
    // The folder is named like a script file, so a path built from the module's name exists but
    // cannot be read as a module.
    std::filesystem::create_directories(std::filesystem::path(folder()) / "a_folder.js");
    expectScripts(cases);
    ASSERT_EQ(upload(LIBRVK_SCRIPT_LIBRARY, L"local_tools", L"exports.twice = function () { return 'uploaded'; };"), 0);
    ASSERT_EQ(exec(L"return require('local_tools').twice(1)"), 0);
    EXPECT_EQ(scriptResult(), L"uploaded");
}

TEST_F(ScriptEngineFixture, TaskScriptsFoundByType)
{
    // A user file replaces the built-in script; an uploaded script wins over both.
    writeScript("json_reportX.js", "function execute(task) { return Rvk.ok({user: task.n}); }\n");
    ASSERT_EQ(run(L"{\"type\": \"reportX\", \"n\": 3}"), 0);
    EXPECT_EQ(answer(), L"{\"user\":3}");
    // Set for a script from a file; after the upload below the parameter is missing altogether, so
    // an uploaded script is not reported as a user script.
    EXPECT_EQ(librvk_get_param_bool(handle, LIBRVK_PARAM_IS_USER_SCRIPT), 1);
    // Validation is an entry of its own and needs validateTask(). The same script has just been
    // run without one, so running does not require it.
    handle.setText(LIBRVK_PARAM_JSON_DATA, L"{\"type\": \"reportX\"}");
    EXPECT_EQ(librvk_validate_json(handle), -1);
    EXPECT_EQ(handle.code(), LIBRVK_ERROR_VALIDATE_FUNC_NOT_FOUND);
    EXPECT_EQ(handle.description(), L"Функция \"validateTask()\" не найдена");

    // The second argument of Rvk.ok carries events, and shiftAutoOpened among them comes back as
    // an output parameter of the handle.
    ASSERT_EQ(upload(LIBRVK_SCRIPT_JSON, L"reportX",
                     L"function execute(task) { return Rvk.ok({uploaded: true}, {shiftAutoOpened: true}); }"), 0);
    ASSERT_EQ(run(L"{\"type\": \"reportX\"}"), 0);
    EXPECT_EQ(answer(), L"{\"uploaded\":true}");
    EXPECT_EQ(librvk_is_param_available(handle, LIBRVK_PARAM_IS_USER_SCRIPT), 0);
    EXPECT_EQ(librvk_get_param_bool(handle, LIBRVK_PARAM_SHIFT_AUTO_OPENED), 1);

    // The engine's announcement number goes to the library's own scripts only: a user file and
    // an uploaded script get the task alone.
    const char *const counting = "function validateTask() { return arguments.length === 1 ? Rvk.ok() : "
                                 "Rvk.result(1002, 'лишнее'); }\n"
                                 "function execute() { return Rvk.ok({arguments: arguments.length}); }\n";
    // The script counts its own arguments: validateTask() refuses with 1002 unless there is
    // exactly one, and execute() reports the number. Both functions have to see the task alone.
    writeScript("json_sell.js", counting);
    ASSERT_EQ(run(L"{\"type\": \"sell\", \"items\": []}"), 0) << utf8(handle.description());
    EXPECT_EQ(answer(), L"{\"arguments\":1}");
    ASSERT_EQ(upload(LIBRVK_SCRIPT_JSON, L"sell", wide(counting)), 0);
    ASSERT_EQ(run(L"{\"type\": \"sell\", \"items\": []}"), 0) << utf8(handle.description());
    EXPECT_EQ(answer(), L"{\"arguments\":1}");

    // Faults of the script itself end with 503, while a Result made by Rvk.result keeps its own
    // code 1001 and text. An object that merely looks like a Result, {error: 0}, is not taken for
    // one.
    const struct {
        const char *file;
        const char *script;
        int code;
        std::wstring description;
    } faults[] = {
        {"json_noExecute.js", "var x = 1;", 503, L"Функция \"execute()\" не найдена"},
        {"json_plainObject.js", "function execute() { return {error: 0}; }", 503,
         L"Ошибка выполнения метода \"execute()\" скрипта: результат должен быть объектом \"Result\""},
        {"json_throws.js", "function execute() { throw new TypeError('плохо'); }", 503,
         L"Ошибка выполнения метода \"execute()\" скрипта: TypeError: плохо"},
        {"json_badValidate.js", "function validateTask() { return 1; } function execute() { return Rvk.ok(); }", 503,
         L"Ошибка выполнения метода \"validateTask()\" скрипта: результат должен быть объектом \"Result\""},
        {"json_refused.js", "function execute() { return Rvk.result(1001, 'отказ', {partial: 1}); }", 1001, L"отказ"},
        {"json_syntax.js", "function execute( {", 503, L"Ошибка разбора/выполнения скрипта: SyntaxError"},
    };
    for (const auto &f : faults) {
        SCOPED_TRACE(f.file);
        writeScript(f.file, f.script);
        // "json_refused.js" loses its first five characters here and its last three on the next
        // line, which leaves the type "refused".
        std::string type(f.file + 5);
        type.resize(type.size() - 3);
        EXPECT_EQ(run(L"{\"type\": \"" + wide(type) + L"\"}"), -1);
        EXPECT_EQ(handle.code(), f.code);
        EXPECT_EQ(handle.description().substr(0, f.description.size()), f.description);
        // The parameter is checked for scripts that got as far as the call of execute(); those
        // that fail in validateTask() or do not parse are left out.
        if (f.description.find(L"validateTask") == std::wstring::npos && f.description.find(L"SyntaxError") == std::wstring::npos) {
            EXPECT_EQ(librvk_get_param_bool(handle, LIBRVK_PARAM_IS_USER_SCRIPT), 1) << "the task ran a user script";
        }
    }
    EXPECT_EQ(answer(), L"") << "the answer of the failed task before it is kept";
    ASSERT_EQ(run(L"{\"type\": \"refused\"}"), -1);
    EXPECT_EQ(answer(), L"{\"partial\":1}");
}

TEST_F(ScriptEngineFixture, TaskTypesAndScriptIdsAreNeverPaths)
{
    // The two files exist so that a name wrongly taken as a path would have something to reach;
    // the plain name x finds both at the end of the test.
    writeScript("json_x.js", "function execute() { return Rvk.ok({reached: true}); }\n");
    writeScript("exec_x.js", "return 'reached';\n");
    // The text is placed into the JSON as it stands, so the row with backslashes holds one
    // backslash as a type, but two as a script id. Both forms must be refused.
    for (const wchar_t *type : {L"../json_x", L"x/..", L"x.js", L"x y", L"", L"x\\\\y", L"ж"}) {
        SCOPED_TRACE(utf8(type));
        EXPECT_EQ(run(std::wstring(L"{\"type\": \"") + type + L"\"}"), -1);
        // A task names the field; a script id is refused as a name.
        EXPECT_EQ(handle.code(), LIBRVK_ERROR_RECEIPT_PARSE_ERROR);
        EXPECT_NE(handle.description().find(L"\"type\""), std::wstring::npos);
        handle.setText(LIBRVK_PARAM_SCRIPT_NAME, type);
        EXPECT_EQ(librvk_exec_driver_script_by_id(handle), -1);
        EXPECT_EQ(handle.code(), LIBRVK_ERROR_INVALID_SCRIPT_NAME);
    }
    ASSERT_EQ(run(L"{\"type\": \"x\"}"), 0);
    EXPECT_EQ(answer(), L"{\"reached\":true}");
    handle.setText(LIBRVK_PARAM_SCRIPT_NAME, L"x");
    ASSERT_EQ(librvk_exec_driver_script_by_id(handle), 0);
    EXPECT_EQ(scriptResult(), L"reached");
    EXPECT_EQ(run(L"{\"type\": \"nosuchtype\"}"), -1);
    EXPECT_EQ(handle.code(), LIBRVK_ERROR_RECEIPT_PARSE_ERROR);
    EXPECT_EQ(handle.description(), L"Ошибка парсинга запроса (некорректное значение поля \"type\" (nosuchtype))");
}

TEST_F(ScriptEngineFixture, EngineKeptBetweenRequestsWithoutTheLastTasksGlobals)
{
    using Rvk10::Scripts::DuktapeContext;
    writeScript("json_probe.js", "function execute() { return Rvk.ok({validateTask: typeof validateTask, "
                                 "checks: typeof checks, leak: typeof leak, proto: typeof [].leaky, "
                                 "rvk: typeof Rvk.ok}); }\n");
    // Leaves its traces in four ways: an undeclared variable, a var, a changed prototype and a
    // top-level validateTask().
    writeScript("json_leaky.js", "leak = 1; var checks = 2; Array.prototype.leaky = 3;\n"
                                 "function validateTask() { return Rvk.ok(); }\n"
                                 "function execute() { return Rvk.ok(); }\n");
    writeScript("json_strict.js", "function execute() { return typeof leak === 'undefined' && "
                                  "typeof checks === 'undefined' ? Rvk.ok() : Rvk.result(1002, 'видно'); }\n");
    // The members are sorted by name in the answer, not in the order the script wrote them.
    const std::wstring clean = L"{\"checks\":\"undefined\",\"leak\":\"undefined\",\"proto\":\"undefined\","
                               L"\"rvk\":\"function\",\"validateTask\":\"undefined\"}";

    // Built-in scripts only: the handle's one engine serves every request, also when the task
    // itself fails (the stub device refuses the report).
    const unsigned long before = DuktapeContext::enginesCreated();
    for (int i = 0; i < 3; ++i)
        run(L"{\"type\": \"reportX\"}");
    handle.setText(LIBRVK_PARAM_SCRIPT_NAME, L"getFiscalDocumentResult");
    librvk_exec_driver_script_by_id(handle);
    EXPECT_EQ(DuktapeContext::enginesCreated() - before, 1u);

    // The kept engine lost the globals of the built-in task before it.
    ASSERT_EQ(run(L"{\"type\": \"probe\"}"), 0) << utf8(handle.description());
    EXPECT_EQ(answer(), clean);
    EXPECT_EQ(DuktapeContext::enginesCreated() - before, 1u);

    // An engine that ran a user script is not kept: what that script changed (prototypes
    // included) is gone with it.
    ASSERT_EQ(run(L"{\"type\": \"leaky\"}"), 0) << utf8(handle.description());
    ASSERT_EQ(run(L"{\"type\": \"probe\"}"), 0) << utf8(handle.description());
    EXPECT_EQ(answer(), clean);
    ASSERT_EQ(exec(L"return typeof leak + typeof [].leaky"), 0);
    EXPECT_EQ(scriptResult(), L"undefinedundefined");
    // The first engine served the built-in scripts and the first probe, and was dropped because
    // probe is a user script. leaky, the second probe and the direct script took one each: 1 + 3 =
    // 4.
    EXPECT_EQ(DuktapeContext::enginesCreated() - before, 4u);

    // Within one request each task starts from clean globals too.
    EXPECT_EQ(run(L"[{\"type\": \"leaky\"}, {\"type\": \"strict\"}]"), 0) << utf8(handle.description());

    // A user script that keeps a global's value but changes what may be done with it: the next
    // task of the request gets the global as it was.
    writeScript("json_redefine.js", "Object.defineProperty(this, 'Rvk', {value: Rvk, writable: false, enumerable: false});\n"
                                    "function execute() { return Rvk.ok(); }\n");
    writeScript("json_attributes.js", "var global = this;\n"
                                      "function execute() { var d = Object.getOwnPropertyDescriptor(global, 'Rvk');\n"
                                      "  return d.writable && d.enumerable ? Rvk.ok() : Rvk.result(1002, 'изменён'); }\n");
    ASSERT_EQ(run(L"{\"type\": \"attributes\"}"), 0) << utf8(handle.description());
    EXPECT_EQ(run(L"[{\"type\": \"redefine\"}, {\"type\": \"attributes\"}]"), 0) << utf8(handle.description());
}

TEST_F(ScriptEngineFixture, TaskScriptsGetEveryValueOfTheTaskAsItWasParsed)
{
    using namespace std::string_literals;
    // Each value written out by kind: numbers (negative zero marked), texts as their character
    // codes, members in the order the script sees them.
    writeScript("json_echo.js",
                "function describe(x) {\n"
                "  if (x === null) return 'null';\n"
                "  if (Array.isArray(x)) return '[' + x.map(describe).join(',') + ']';\n"
                "  if (typeof x === 'boolean') return String(x);\n"
                "  if (typeof x === 'number') return x === 0 && 1 / x < 0 ? '-0' : String(x);\n"
                "  if (typeof x === 'string') {\n"
                "    var codes = [];\n"
                "    for (var i = 0; i < x.length; ++i) codes.push(x.charCodeAt(i));\n"
                "    return '\"' + codes.join(' ') + '\"';\n"
                "  }\n"
                "  if (typeof x === 'object')\n"
                "    return '{' + Object.keys(x).map(function (k) { return k + ':' + describe(x[k]); }).join(',') + '}';\n"
                "  return typeof x + ' ' + String(x);\n"
                "}\n"
                "var validated;\n"
                "function validateTask(task) { validated = describe(task); return Rvk.ok(); }\n"
                "function execute(task) { return Rvk.ok({validated: validated, executed: describe(task)}); }\n");
    // The type comes out as "101 99 104 111", the codes of echo. Members are sorted by name. A
    // whole -0 becomes 0, and -0.0 keeps its sign. The emoji of the third row is one character
    // with the code 0x1F600 = 128512, not two surrogates. The fourth row's expected text needs the
    // suffix s, because a plain literal would end at the null character in it.
    const struct {
        const wchar_t *task;
        std::string values;
    } cases[] = {
        {L"{\"type\": \"echo\", \"b\": 1, \"a\": [true, false, null], \"c\": {\"z\": {}, \"y\": []}}",
         "{a:[true,false,null],b:1,c:{y:[],z:{}},type:\"101 99 104 111\"}"},
        {L"{\"type\": \"echo\", \"n\": [0, -0, -0.0, 0.1, 1.5e300, 9007199254740993, 18446744073709551615, "
         L"-9223372036854775808, 123456789012345678901234567890, 4.9e-324, 9007199254740995]}",
         // Whole numbers beyond 2^53 round as the engine's own reading of their digits rounds them.
         "{n:[0,0,-0,0.1,1.5e+300,9007199254740994,18446744073709552000,-9223372036854776000,"
         "1.2345678901234568e+29,5e-324,9007199254740996],type:\"101 99 104 111\"}"},
        {L"{\"type\": \"echo\", \"s\": [\"\", \"\\u0000a\", \"Чай\", \"\\ud83d\\ude00\", \"\\\"\\\\\\/\\b\\f\\n\\r\\t\"]}",
         "{s:[\"\",\"0 97\",\"1063 1072 1081\",\"128512\",\"34 92 47 8 12 10 13 9\"],type:\"101 99 104 111\"}"},
        {L"{\"type\": \"echo\", \"\\u0000\": 1, \"ключ\": 2, \"\": 3}",
         "{:3,\0:1,type:\"101 99 104 111\",ключ:2}"s},
        {L"{\"type\": \"echo\" /* a comment */, \"x\": 1} // and a comment after it", "{type:\"101 99 104 111\",x:1}"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(utf8(c.task));
        ASSERT_EQ(run(c.task), 0) << utf8(handle.description());
        Json::Value answered;
        // The answer is parsed back because describe's text is a JSON string in it, with its
        // quotes and the null character escaped.
        ASSERT_TRUE(Rvk10::Utils::JsonUtils::parse(utf8(answer()), answered)) << utf8(answer());
        EXPECT_EQ(answered["executed"].asString(), c.values);
        // validateTask() left its description in a global variable, which lives on until
        // execute(): both calls work on the same globals.
        EXPECT_EQ(answered["validated"].asString(), c.values);
    }
}

TEST_F(ScriptEngineFixture, ASaleExecutesTheTaskObjectItsValidationChecked)
{
    // A stand-in for the receipt module: what the sale's script hands its validation and then
    // its execution.
    const std::string receipt =
        "var checked = null;\n"
        "exports.validate = function (task, form, announcement) {\n"
        "  checked = task; task.seen = 'validated'; return Rvk.ok(); };\n"
        "exports.executeReceipt = function (task, announcement) {\n"
        "  return Rvk.ok({same: task === checked, seen: task.seen || null, n: task.n,\n"
        "                 announced: typeof announcement === 'number'}); };\n";
    Rvk10::Scripts::uploadLibraryModule(L"rvk10_base_receipt", receipt);
    // The module is uploaded for the library, not for this handle. The destructor takes it back on
    // every way out of the test, a failed ASSERT included, so that it does not reach later sales.
    struct Restore {
        ~Restore() { Rvk10::Scripts::uploadLibraryModule(L"rvk10_base_receipt", std::string()); }
    } restore;
    // Two sales on one handle: same is true only when checked holds this sale's object, so a value
    // left from the first sale would show.
    for (int n = 1; n <= 2; ++n) {
        SCOPED_TRACE(n);
        ASSERT_EQ(run(L"{\"type\": \"sell\", \"n\": " + std::to_wstring(n) + L"}"), 0) << utf8(handle.description());
        // seen proves that a change made during validation is visible to execution. announced is
        // true here, in contrast to the user scripts of type sell, which get one argument.
        EXPECT_EQ(answer(), L"{\"announced\":true,\"n\":" + std::to_wstring(n) + L",\"same\":true,\"seen\":\"validated\"}");
    }
}

// The registration number of a receipt's answer is trimmed by the engine's own trim, which
// must strip exactly what the white-space pattern /^\s+|\s+$/g strips: every character of the
// basic plane on either side of a text (answered: the characters where the two differ), and a
// table of texts.
TEST_F(ScriptEngineFixture, TheEnginesTrimStripsWhatTheWhiteSpacePatternStrips)
{
    // Each character c is tried as c c a c b c. Both ends must go and the middle one must stay: a
    // space between a and b remains. The second script gives the lengths left after trimming:
    // U+180E counts as white space (1 left), U+200B does not (3 left), and the surrogate pair
    // keeps its 2 units.
    const ScriptCase cases[] = {
        {L"var differ = [], pattern = /^\\s+|\\s+$/g;\n"
         L"for (var c = 0; c <= 0xFFFF; ++c) {\n"
         L"    var ch = String.fromCharCode(c), text = ch + ch + 'a' + ch + 'b' + ch;\n"
         L"    if (text.trim() !== text.replace(pattern, '')) differ.push(c);\n"
         L"}\n"
         L"return differ", L"", 0, L"[]"},
        {L"var pattern = /^\\s+|\\s+$/g, texts = ['', ' ', ' \\t\\n\\r\\v\\f', '0001234567012345', "
         L"'  0001234567 ', '\\u00A0\\uFEFF12\\u2028', '1 2', '\\u3000\\u2000a\\u200A', 'a\\u180E', "
         L"'\\u200B1\\u200B', String.fromCharCode(0xD83D, 0xDE00) + ' '];\n"
         L"return texts.map(function (t) { return t.trim() === t.replace(pattern, '') ? t.trim().length : 'differ'; })",
         L"", 0, L"[0,0,0,16,10,2,3,1,1,3,2]"},
    };
    expectScripts(cases);
}
