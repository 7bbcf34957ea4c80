import QtQuick
import QtTest
import vl4App

TestCase {
    id: testCase
    name: "Utils"
    width: 800
    height: 600
    visible: true
    when: windowShown

    Item {
        id: host
        anchors.fill: parent
    }

    QtObject {
        id: holder
        property var dialog: null
        property int calls: 0
    }

    function cleanup() {
        holder.dialog = null
        holder.calls = 0
        Utils.closeGeneralShiftClosedDialog()
    }

    function test_formatMoney_data() {
        return [
            { tag: "big", money: 123456789, text: "1 234 567,89" },
            { tag: "thousand", money: 100000, text: "1 000,00" },
            { tag: "ten", money: 1000, text: "10,00" },
            { tag: "five kopecks", money: 5, text: "0,05" },
            { tag: "zero", money: 0, text: "0,00" },
            { tag: "99", money: 99, text: "0,99" },
            { tag: "negative", money: -150, text: "-1,50" },
            { tag: "negative small", money: -7, text: "-0,07" },
            { tag: "three digits", money: 99999, text: "999,99" },
            { tag: "four digits", money: 123456, text: "1 234,56" },
            { tag: "seven digits", money: 123456789012, text: "1 234 567 890,12" },
            { tag: "numeric text", money: "1050", text: "10,50" },
            { tag: "fraction rounds half up", money: 10.5, text: "0,11" },
            { tag: "fraction rounds down", money: 10.4, text: "0,10" },
            { tag: "negative fraction", money: -10.5, text: "-0,11" },
            { tag: "not a number", money: "abc", text: "" },
            { tag: "undefined", money: undefined, text: "" }
        ]
    }

    function test_formatMoney(data) {
        compare(Utils.formatMoney(data.money), data.text)
    }

    function test_getTimePeriod_data() {
        const now = 1700000000000
        return [
            { tag: "now", created: now / 1000, now: now, text: "00:00" },
            { tag: "65 s", created: now / 1000 - 65, now: now, text: "01:05" },
            { tag: "59 min 59 s", created: now / 1000 - 3599, now: now, text: "59:59" },
            { tag: "one hour", created: now / 1000 - 3600, now: now, text: "01:00:00" },
            { tag: "3725 s", created: now / 1000 - 3725, now: now, text: "01:02:05" },
            { tag: "100 hours", created: now / 1000 - 360000, now: now, text: "100:00:00" },
            { tag: "partial second", created: now / 1000 - 65.9, now: now, text: "01:05" },
            { tag: "future", created: now / 1000 + 30, now: now, text: "00:00" }
        ]
    }

    function test_getTimePeriod(data) {
        compare(Utils.getTimePeriod(data.created, data.now), data.text)
    }

    function test_getTimePeriodUsesTheClock() {
        compare(Utils.getTimePeriod(Date.now() / 1000 - 65), "01:05")
        compare(Utils.getTimePeriod(Date.now() / 1000 - 3725), "01:02:05")
    }

    function test_signMenu_data() {
        return [
            { tag: "two words with preposition", name: "Суп с грибами", sign: "СГ" },
            { tag: "one word", name: "Пицца", sign: "ПИ" },
            { tag: "preposition first", name: "С сыром", sign: "СЫ" },
            { tag: "only preposition", name: "и", sign: "" },
            { tag: "only prepositions", name: "с и на в по для из без", sign: "" },
            { tag: "upper-case prepositions", name: "СОУС ДЛЯ МЯСА", sign: "СМ" },
            { tag: "white space only", name: "   \t ", sign: "" },
            { tag: "empty", name: "", sign: "" },
            { tag: "one letter word", name: "Ж", sign: "Ж" },
            { tag: "three words", name: "салат из свежих овощей", sign: "СО" },
            { tag: "runs of white space", name: "  паста   карбонара  ", sign: "ПК" },
            { tag: "latin", name: "cheese burger", sign: "CB" }
        ]
    }

    function test_signMenu(data) {
        compare(Utils.signMenu(data.name), data.sign)
    }

    function test_colorByUsername_data() {
        return [
            { tag: "Anna Smith", name: "Anna Smith", color: "#F36E0E" },
            { tag: "empty", name: "", color: "#009CF3" },
            { tag: "abc", name: "abc", color: "#009CF3" },
            { tag: "b", name: "b", color: "#64CC64" },
            { tag: "c", name: "c", color: "#FF9DB6" },
            { tag: "d", name: "d", color: "#EC4D74" },
            { tag: "e", name: "e", color: "#FF9B53" },
            { tag: "number", name: 7, color: "#F36E0E" }
        ]
    }

    function test_colorByUsername(data) {
        compare(Utils.colorByUsername(data.name), data.color)
    }

    function test_colorByText_data() {
        return [
            { tag: "abc", text: "abc", color: "#009CF3" },
            { tag: "empty", text: "", color: "#009CF3" },
            { tag: "a", text: "a", color: "#F36E0E" },
            { tag: "b", text: "b", color: "#64CC64" }
        ]
    }

    function test_colorByText(data) {
        compare(Utils.colorByText(data.text), data.color)
    }

    function test_names_data() {
        return [
            { tag: "sign both", fn: "signByUsername", a: "анна", b: "петрова", result: "АП" },
            { tag: "sign first only", fn: "signByUsername", a: "анна", b: "", result: "А" },
            { tag: "sign none", fn: "signByUsername", a: "", b: "", result: "" },
            { tag: "sign undefined", fn: "signByUsername", a: undefined, b: "smith", result: "S" },
            { tag: "full name", fn: "getFullname", a: "Петрова", b: "Анна", result: "Петрова А." },
            { tag: "last name only", fn: "getFullname", a: "Петрова", b: "", result: "Петрова" },
            { tag: "guest", fn: "getFullname", a: "", b: "", result: "Гость" },
            { tag: "guest for null", fn: "getFullname", a: null, b: undefined, result: "Гость" }
        ]
    }

    function test_names(data) {
        compare(Utils[data.fn](data.a, data.b), data.result)
    }

    function test_smallHelpers() {
        compare(Utils.capitalize("борщ"), "Борщ")
        compare(Utils.capitalize(""), "")
        compare(Utils.discountСalculation(999, 10), 99)
        compare(Utils.discountСalculation(1000, 15), 150)
        compare(Utils.getMonthName(0), "Январь")
        compare(Utils.getMonthName(11), "Декабрь")
        compare(Utils.getMonthName(12), undefined)
        compare(Utils.getTime("00:00"), "00:00")
        verify(Utils.getTime(1700000000).length > 0)
    }

    function test_syntaxHighlight_data() {
        return [
            { tag: "object", json: { a: 1 }, dark: true,
              html: "{\n  <span style=\"color:#9cdcfe\">\"a\":</span> <span style=\"color:#b5cea8\">1</span>\n}" },
            { tag: "light", json: "{\"a\":true,\"b\":\"x\"}", dark: false,
              html: "{<span style=\"color:#0499d4\">\"a\":</span><span style=\"color:#0000ff\">true</span>,"
                    + "<span style=\"color:#0499d4\">\"b\":</span><span style=\"color:#d38c15\">\"x\"</span>}" },
            { tag: "escaped", json: "{\"a\":\"<b>&\"}", dark: true,
              html: "{<span style=\"color:#9cdcfe\">\"a\":</span><span style=\"color:#ce9178\">\"&lt;b&gt;&amp;\"</span>}" },
            { tag: "null", json: "[null,-1.5e3]", dark: true,
              html: "[<span>null</span>,<span style=\"color:#b5cea8\">-1.5e3</span>]" },
            { tag: "escaped quote", json: "\"a\\\"b\"", dark: true,
              html: "<span style=\"color:#ce9178\">\"a\\\"b\"</span>" },
            { tag: "undefined", json: undefined, dark: true, html: "" }
        ]
    }

    function test_syntaxHighlight(data) {
        compare(Utils.syntaxHighlight(data.json, data.dark), data.html)
    }

    function test_syntaxHighlightDefaultsToDark() {
        compare(Utils.syntaxHighlight("true"), "<span style=\"color:#368cd6\">true</span>")
    }

    function clickButton(dialog, name) {
        const button = findChild(dialog.contentItem, name)
        verify(button !== null, name)
        mouseClick(button)
    }

    function test_errorDialog() {
        holder.dialog = Utils.showErrorDialog(host, "Ошибка")
        verify(holder.dialog !== null)
        tryCompare(holder.dialog, "opened", true)
        compare(holder.dialog.text, "Ошибка")
        compare(holder.dialog.body, "")
        compare(holder.dialog.isError, true)
        compare(holder.dialog.visibleCancel, false)
        compare(holder.dialog.backgroundItem, host)
        compare(holder.dialog.modal, true)
        const accept = findChild(holder.dialog.contentItem, "acceptButton")
        fuzzyCompare(accept.width, holder.dialog.width - DpiSettings.scaling(48), 0.01)
        verify(!findChild(holder.dialog.contentItem, "rejectButton").visible)
        clickButton(holder.dialog, "acceptButton")
        tryVerify(() => !holder.dialog)
    }

    function test_successDialogCallsBack() {
        holder.dialog = Utils.showSuccessDialog(host, "Готово", "Сохранено", () => { holder.calls += 1 })
        tryCompare(holder.dialog, "opened", true)
        compare(holder.dialog.isError, false)
        compare(holder.dialog.body, "Сохранено")
        clickButton(holder.dialog, "acceptButton")
        compare(holder.calls, 1)
        tryVerify(() => !holder.dialog)
    }

    function test_showDialogRejectDestroys() {
        const params = { "text": "Удалить?", "body": "", "visibleCancel": true }
        holder.dialog = Utils.showDialog(host, params, () => { holder.calls += 1 })
        compare(params.backgroundItem, host)
        tryCompare(holder.dialog, "opened", true)
        verify(findChild(holder.dialog.contentItem, "rejectButton").visible)
        clickButton(holder.dialog, "rejectButton")
        tryVerify(() => !holder.dialog)
        compare(holder.calls, 0)
    }

    function test_generalShiftDialog() {
        Utils.isCanOpenShiftDialog = false
        Utils.closeGeneralShiftClosedDialog()
        compare(Utils.isCanOpenShiftDialog, true)
        compare(Utils.generalShiftDialogPtr, undefined)

        Utils.isCanOpenShiftDialog = false
        const first = Utils.showGeneralShiftClosedDialog(host)
        tryCompare(first, "opened", true)
        compare(first.closePolicy, 0)
        holder.dialog = first
        const second = Utils.showGeneralShiftClosedDialog(host)
        tryVerify(() => !holder.dialog)
        compare(Utils.generalShiftDialogPtr, second)
        holder.dialog = second
        Utils.closeGeneralShiftClosedDialog()
        tryVerify(() => !holder.dialog)
        compare(Utils.generalShiftDialogPtr, undefined)
        compare(Utils.isCanOpenShiftDialog, true)
    }

    function test_callbackEnablesAndReports() {
        const button = createTemporaryQmlObject("import QtQuick\nItem { enabled: false }", host)
        Utils.callback(button)()
        verify(button.enabled)
        button.enabled = false
        holder.dialog = null
        Utils.callback(button)("Ошибка", "Нет связи")
        verify(button.enabled)
    }
}
