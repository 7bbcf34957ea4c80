import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import QtTest
import VlTest
import vl4App

// The register, task, printer and device-search delegates in their states
// (connected, error, busy, long texts) checked by geometry at the common
// screen widths; the register diagnostics rows; the register section's
// stack and removal question; the settings page's busy state around the
// register actions; the service menu's code check and collected settings.
TestCase {
    id: testCase
    name: "DeviceScreens"
    width: 1920
    height: 1080
    visible: true
    when: windowShown

    // Where the dialogs of the screens appear.
    readonly property Item overlayItem: T.Overlay.overlay

    readonly property string longName: "Касса зала на втором этаже у панорамного окна с видом на набережную реки (резервная)"
    readonly property string longError: "Ошибка обмена с ОФД: превышено время ожидания ответа сервера оператора фискальных данных, повторите попытку позднее или проверьте настройки сети и шлюза"
    readonly property string longWord: "Суперкалифрагилистикэкспиалидоциозноедлинноесловобезпробеловиещёдлиннее"

    // Panel widths of the settings page at 1024, 1280 and 1920 px windows.
    readonly property var widths: [
        { tag: "1024", width: 1024 - 372 - 8 - 48 },
        { tag: "1280", width: 1280 - 372 - 8 - 48 },
        { tag: "1920", width: 1920 - 372 - 8 - 48 }
    ]

    readonly property var kktRoles: ["uuid", "name", "type", "isConnected", "isBusy", "legalEntityName", "userName",
        "deviceModel", "modelCode", "serialNumber", "configurationVersion", "ffdVersion", "firmwareVersion",
        "receiptLineLength", "receiptLineLengthPix", "deviceDateTime", "fnNumber", "fnFfdVersion", "fnModel",
        "fnContainsKeysUpdaterServerUri", "fnLivePhase", "fnNumberOfRegistrations", "fnRegistrationsRemaining",
        "fnValidityDate", "fnVersion", "fnCriticalError", "fnMemoryOverflow", "fnNeedReplacement", "fnOfdTimeout",
        "fnResourceExhausted", "fnStateDescription", "shiftStateName", "taskQueueCount", "registrationNumber",
        "ofdName", "lastSuccessConnectionAt", "notSentCount", "networkError", "ofdError", "fnError", "isTestRegister", "checkReceipts", "checkCount"]

    function kktRow(values) {
        const row = {
            "uuid": "kkt-1", "name": "Касса 1", "type": "orbek", "isConnected": true, "isBusy": false,
            "legalEntityName": "ООО Ромашка", "userName": "Текущий пользователь", "deviceModel": "Орбек-01Ф",
            "modelCode": 1, "serialNumber": "0001", "configurationVersion": "3.0", "ffdVersion": "1.2",
            "firmwareVersion": "5.8", "receiptLineLength": 48, "receiptLineLengthPix": 576, "deviceDateTime": 0,
            "fnNumber": "9999078900012345", "fnFfdVersion": "1.2", "fnModel": "", "fnContainsKeysUpdaterServerUri": false,
            "fnLivePhase": "", "fnNumberOfRegistrations": 2, "fnRegistrationsRemaining": 28, "fnValidityDate": 0,
            "fnVersion": "fn-2", "fnCriticalError": false, "fnMemoryOverflow": false, "fnNeedReplacement": false,
            "fnOfdTimeout": false, "fnResourceExhausted": false, "fnStateDescription": "без ошибок",
            "shiftStateName": "closed", "taskQueueCount": 0, "registrationNumber": "0000000001012345",
            "ofdName": "Такском", "lastSuccessConnectionAt": 0, "notSentCount": 0, "networkError": "",
            "ofdError": "", "fnError": "", "isTestRegister": false, "checkReceipts": "", "checkCount": 0
        }
        for (const key in values)
            row[key] = values[key]
        return row
    }

    TestListModel {
        id: kktModel
        roles: testCase.kktRoles
        // The receipts waiting for a check on all the registers.
        property int checkCount: 0
    }
    TestListModel {
        id: tasksModel
        roles: ["uuid", "kktUuid", "kktName", "taskName", "jsonTask", "jsonAnswer", "isCompleted", "isQueued", "errorCode",
                "errorMessage", "completedAt", "createdBy", "createdAt", "updatedAt", "checkedBy",
                "outcomeUnknown", "receiptRecorded"]
    }
    TestListModel { id: printerModel; roles: ["uuid", "name", "type", "jsonData", "actions", "info"] }
    TestListModel { id: foundModel; roles: ["type", "connectionType", "ip", "port", "mac"] }
    TestListModel {
        id: formModel
        roles: ["name", "value", "additionalData", "dataType", "options", "level", "isTitle", "isRequired",
                "comment", "errorText", "isLoading", "onlyVariants", "widgetType"]
        property int minUsefulLevel: 1
        // The stored register the form edits ("" for a new one).
        property string storedUuid: ""
    }

    Component {
        id: kktViewComponent
        KktsView { model: kktModel; height: 900 }
    }

    Component {
        id: taskManagerComponent
        KktTaskManagerWidget { model: tasksModel; height: 900; visible: true }
    }

    Component {
        id: printersComponent
        PrintersView { model: printerModel; height: 900 }
    }

    Component {
        id: searchComponent
        DeviceSearchView { deviceModel: foundModel; height: 600 }
    }

    Component {
        id: settingsRowComponent
        DeviceSettingsDelegate {}
    }

    Component {
        id: diagnosticsComponent
        KktsDiagnosticsView { height: 900 }
    }

    Component {
        id: kktWidgetComponent
        KktSettingsWidget {
            width: 900
            height: 900
            devicesModel: kktModel
            settingsModel: formModel
            taskModel: tasksModel
        }
    }

    Component {
        id: secretMenuComponent
        SecretMenuDialog {
            backgroundItem: null
            codeChecker: function (code) { return code === "2468" }
        }
    }

    Component {
        id: spyComponent
        SignalSpy {}
    }

    // The application core as the settings page uses it: the register
    // service keeps each callback for the test to answer.
    QtObject {
        id: fakeCore
        property var calls: []
        property var pending: null
        property QtObject settingspage: QtObject {
            property var themeModel: []
            property var langModel: []
            property var currentLang: ({})
        }
        property QtObject kktService: QtObject {
            property var factory: kktModel
            property var settings: formModel
            property var kktTaskModel: tasksModel
            function record(name, uuid, cb) { fakeCore.calls.push(name + ":" + uuid); fakeCore.pending = cb }
            function openKKtShift(uuid, cb) { record("openKKtShift", uuid, cb) }
            function closeKktShift(uuid, cb) { record("closeKktShift", uuid, cb) }
            function xReport(uuid, cb) { record("xReport", uuid, cb) }
            function syncDateTime(uuid, cb) { record("syncDateTime", uuid, cb) }
            function massOperation(uuid, cb) { record("massOperation", uuid, cb) }
            function ofdDiagnostics(uuid, cb) { record("ofdDiagnostics", uuid, cb) }
            function edit(uuid, cb) { record("edit", uuid, cb) }
            function save(needCheck, cb) { record("save", needCheck, cb) }
            function remove(uuid, cb) { record("remove", uuid, cb) }
            function add() { fakeCore.calls.push("add") }
            function cancelAction(uuid) { fakeCore.calls.push("cancelAction:" + uuid) }
        }
        property QtObject printService: QtObject {
            property var factory: printerModel
            property var settings: formModel
            function save(needCheck, cb) { fakeCore.calls.push("save:" + needCheck); fakeCore.pending = cb }
            function add() { fakeCore.calls.push("add") }
        }
        function dispatch(name, args, cb) { calls.push(name + ":" + JSON.stringify(args)); pending = cb }
    }

    Component {
        id: settingsPageComponent
        SettingsPage {
            width: 1280
            height: 800
            core: fakeCore
        }
    }

    // ---- helpers ---------------------------------------------------------------

    function rectIn(item, root) {
        const p = item.mapToItem(root, 0, 0)
        return { x: p.x, y: p.y, w: item.width, h: item.height }
    }

    function insideHorizontally(item, root, what) {
        const r = rectIn(item, root)
        verify(r.x >= -0.5, what + " starts left of its card: " + r.x)
        verify(r.x + r.w <= root.width + 0.5, what + " ends right of its card: " + (r.x + r.w) + " > " + root.width)
    }

    function noOverlap(a, b, root, what) {
        const ra = rectIn(a, root)
        const rb = rectIn(b, root)
        const apart = ra.x + ra.w <= rb.x + 0.5 || rb.x + rb.w <= ra.x + 0.5
                      || ra.y + ra.h <= rb.y + 0.5 || rb.y + rb.h <= ra.y + 0.5
        verify(apart, what + ": " + JSON.stringify(ra) + " / " + JSON.stringify(rb))
    }

    // The window as it is now, for a person to look at.
    function shoot(name) {
        if (typeof screenshotDir !== "undefined" && screenshotDir !== "")
            grabImage(testCase).save(screenshotDir + "/" + name)
    }

    function visibleChildNamed(root, name) {
        const item = findChild(root, name)
        return item && item.visible ? item : null
    }

    function init() {
        Theme.theme = "dark"
        kktModel.reset([])
        tasksModel.reset([])
        printerModel.reset([])
        foundModel.reset([])
        formModel.reset([])
    }

    // ---- the register card --------------------------------------------------------

    function test_kktCardStates_data() {
        return [
            { tag: "connected, closed", values: { isConnected: true, shiftStateName: "closed" },
              badge: "Подключен", open: true, close: false, shift: "Закрыта", red: false },
            { tag: "not connected, opened", values: { isConnected: false, shiftStateName: "opened" },
              badge: "Не подключен", open: false, close: true, shift: "Открыта", red: false },
            { tag: "expired", values: { shiftStateName: "expired" },
              badge: "Подключен", open: false, close: true, shift: "Смена истекла", red: true },
            { tag: "not answered yet", values: { isConnected: false, shiftStateName: "" },
              badge: "Не подключен", open: true, close: false, shift: "—", red: false },
            { tag: "busy", values: { isBusy: true, shiftStateName: "closed" },
              badge: "Подключен", open: true, close: false, shift: "Закрыта", red: false }
        ]
    }

    function test_kktCardStates(data) {
        kktModel.reset([kktRow(data.values)])
        const view = createTemporaryObject(kktViewComponent, testCase, { width: 900 })
        const card = findChild(view, "kktCard_0")
        verify(card)
        compare(card.height, card.shortHeight)
        compare(findChild(findChild(card, "connectionBadge"), "badgeText").text, data.badge)
        compare(findChild(card, "connectionBadge").type, data.values.isConnected === false ? "attention" : "secondary")

        // A tap on the header outside its buttons opens the card.
        mouseClick(findChild(card, "kktHeaderArea"), 40, card.shortHeight / 2)
        verify(card.isFullShow)
        tryVerify(function () { return card.height > card.shortHeight * 4 }, 5000)
        compare(findChild(card, "openShiftButton").visible, data.open)
        compare(findChild(card, "syncTimeButton").visible, data.open)
        compare(findChild(card, "closeShiftButton").visible, data.close)
        verify(findChild(card, "xReportButton").visible)
        const line1 = findChild(findChild(card, "infoLine1"), "infoValue")
        compare(line1.text, data.shift)
        compare(String(line1.color), String(data.red ? Theme.colorRed : Theme.colorTextPrimary))
        // A date the register did not give is a dash, not 01.01.1970.
        compare(findChild(findChild(card, "infoLine10"), "infoValue").text, "—")
        verify(!findChild(card, "testRegisterBadge").visible)

        // The edit and remove buttons do not fold the card.
        const edits = createTemporaryObject(spyComponent, testCase, { target: view, signalName: "editClicked" })
        mouseClick(findChild(card, "editButton"))
        compare(edits.count, 1)
        compare(edits.signalArguments[0][0], "kkt-1")
        verify(card.isFullShow)
        mouseClick(findChild(card, "kktHeaderArea"), 40, card.shortHeight / 2)
        tryCompare(card, "height", card.shortHeight, 5000)
    }

    // The terminal's stand-in register says what it is, and shows a dash for
    // every value it did not give (its counts -1, its dates 0, its texts empty).
    function test_kktCardOfTheTestRegister() {
        kktModel.reset([kktRow({ isTestRegister: true, serialNumber: "", fnNumber: "", fnNumberOfRegistrations: -1,
                                 fnRegistrationsRemaining: -1, fnValidityDate: 0, lastSuccessConnectionAt: 0,
                                 registrationNumber: "", ofdName: "", notSentCount: 0 })])
        const view = createTemporaryObject(kktViewComponent, testCase, { width: 1200 })
        const card = findChild(view, "kktCard_0")
        verify(card)
        const badge = findChild(card, "testRegisterBadge")
        verify(badge.visible)
        compare(findChild(badge, "badgeText").text, "Тестовая ККТ")
        verify(!badge.isTextElided, "the badge is read whole")
        mouseClick(findChild(card, "kktHeaderArea"), 40, card.shortHeight / 2)
        tryVerify(function () { return card.height > card.shortHeight * 4 }, 5000)
        // What it is, in full, leads the lines.
        compare(findChild(findChild(card, "infoLine1"), "infoKey").text, "Тестовая ККТ")
        compare(findChild(findChild(card, "infoLine1"), "infoValue").text, "Фискальные документы не создаются")
        verify(!findChild(findChild(card, "infoLine1"), "infoValue").truncated)
        const value = function (line) { return findChild(findChild(card, "infoLine" + (line + 1)), "infoValue").text }
        for (const line of [2, 3, 8, 9, 10, 11, 12, 13])
            compare(value(line), "—", "line " + line)
        compare(value(14), "0", "a count of none is a count")
        // The badge stays in the header's left part, clear of its buttons.
        const left = findChild(card, "kktLeftRow")
        const box = badge.mapToItem(left, 0, 0)
        verify(box.x + badge.width <= left.width + 1, "badge ends at " + (box.x + badge.width) + " of " + left.width)
    }

    // The receipts to check on the register lead the card's lines, in red.
    function test_kktCardShowsTheReceiptsToCheck() {
        kktModel.reset([kktRow({ checkReceipts: "чек заказа №12, чек заказа №15" })])
        const view = createTemporaryObject(kktViewComponent, testCase, { width: 900 })
        const card = findChild(view, "kktCard_0")
        mouseClick(findChild(card, "kktHeaderArea"), 40, card.shortHeight / 2)
        const line = findChild(card, "infoLine1")
        compare(findChild(line, "infoKey").text, "Проверьте кассу")
        compare(findChild(line, "infoValue").text, "чек заказа №12, чек заказа №15")
        compare(findChild(line, "infoValue").color, Theme.colorRed)
        compare(findChild(findChild(card, "infoLine2"), "infoKey").text, "Состояние смены")
    }

    function test_kktCardActionsCarryTheUuid() {
        kktModel.reset([kktRow({ uuid: "kkt-7", name: "Бар" })])
        const view = createTemporaryObject(kktViewComponent, testCase, { width: 900 })
        const card = findChild(view, "kktCard_0")
        card.isFullShow = true
        tryVerify(function () { return card.height > card.shortHeight * 4 }, 5000)
        const cases = [["openShiftButton", "openShiftClicked"], ["ofdDiagnosticsButton", "ofdDiagnosticsClicked"],
                       ["xReportButton", "xReportClicked"], ["massOperationButton", "massOperationClicked"],
                       ["syncTimeButton", "syncTime"]]
        for (const c of cases) {
            const spy = createTemporaryObject(spyComponent, testCase, { target: view, signalName: c[1] })
            mouseClick(findChild(card, c[0]))
            compare(spy.count, 1, c[1])
            compare(spy.signalArguments[0][0], "kkt-7", c[1])
        }
        const removes = createTemporaryObject(spyComponent, testCase, { target: view, signalName: "removeClicked" })
        mouseClick(findChild(card, "removeButton"))
        compare(removes.signalArguments[0][0], "kkt-7")
        compare(removes.signalArguments[0][1], "Бар")
    }

    // The receipts waiting for a check show on the collapsed card, and the
    // stand-in register's badge is read whole, beside a long name at every width.
    function test_kktCardHeaderTellsWhatWaits_data() {
        return widths
    }

    function test_kktCardHeaderTellsWhatWaits(data) {
        // At 1024 the stand-in register and the count come one at a time.
        kktModel.reset([kktRow({ name: longName, isTestRegister: data.tag !== "1024", checkCount: 3,
                                 checkReceipts: "чек заказа №12, чек заказа №15, чек заказа №16" })])
        const view = createTemporaryObject(kktViewComponent, testCase, { width: data.width })
        const card = findChild(view, "kktCard_0")
        verify(!card.isFullShow)
        const left = findChild(card, "kktLeftRow")
        const check = findChild(card, "checkCountBadge")
        const test = findChild(card, "testRegisterBadge")
        const connection = findChild(card, "connectionBadge")
        verify(check.visible, "the count is on the collapsed card")
        compare(findChild(check, "badgeText").text, "Проверьте кассу: 3")
        for (const badge of data.tag !== "1024" ? [check, test, connection] : [check, connection]) {
            verify(!badge.isTextElided, badge.objectName + " is read whole")
            insideHorizontally(badge, left, badge.objectName)
        }
        noOverlap(findChild(card, "kktName"), check, card, "name and count")
        noOverlap(check, connection, card, "count and connection")
        if (data.tag !== "1024")
            noOverlap(connection, test, card, "connection and test register")
        if (data.tag === "1280")
            shoot("check-waiting-card-dark.png")
        kktModel.setValues(0, { checkCount: 0, checkReceipts: "", isTestRegister: true })
        verify(!test.isTextElided, "the stand-in register's badge is read whole")
        insideHorizontally(test, left, "the stand-in register's badge")
        verify(!check.visible, "no count once every receipt is checked")
    }

    // The settings list counts the receipts waiting for a check on its
    // registers' entry.
    function test_settingsTabCountsTheReceiptsToCheck() {
        kktModel.checkCount = 2
        const page = createTemporaryObject(settingsPageComponent, testCase)
        const entry = findChild(page.settingsList, "setting_open_terminal")
        const count = findChild(entry, "settingCount")
        verify(count !== null && count.visible)
        compare(findChild(count, "badgeText").text, "2")
        insideHorizontally(count, entry, "the count")
        noOverlap(findChild(entry, "settingText"), count, entry, "caption and count")
        verify(!findChild(findChild(page.settingsList, "setting_open_printer"), "settingCount").visible)
        kktModel.checkCount = 0
        verify(!count.visible)
    }

    function test_kktCardLongTexts_data() {
        return widths
    }

    function test_kktCardLongTexts(data) {
        kktModel.reset([kktRow({ name: longName, deviceModel: longName, legalEntityName: longName,
                                 networkError: longError, ofdError: longWord, fnError: "<b>bold</b>",
                                 shiftStateName: "closed" })])
        const view = createTemporaryObject(kktViewComponent, testCase, { width: data.width })
        const card = findChild(view, "kktCard_0")
        const name = findChild(card, "kktName")
        const model = findChild(card, "kktModel")
        const legal = findChild(card, "legalEntityBadge")
        const connection = findChild(card, "connectionBadge")
        const right = findChild(card, "kktRightRow")
        verify(name.truncated, "the long name is cut")
        verify(legal.isTextElided, "the long legal entity is cut")
        for (const item of [name, model, legal, connection, right])
            insideHorizontally(item, card, item.objectName)
        noOverlap(name, model, card, "name and model")
        noOverlap(model, legal, card, "model and legal entity")
        noOverlap(legal, connection, card, "legal entity and connection")
        noOverlap(connection, right, card, "connection and buttons")

        card.isFullShow = true
        tryVerify(function () { return card.height > card.shortHeight * 4 }, 5000)
        // The action buttons stay inside the card, on more lines if need be.
        const actions = findChild(card, "kktActions")
        for (const button of ["openShiftButton", "ofdDiagnosticsButton", "xReportButton", "massOperationButton",
                              "syncTimeButton"])
            insideHorizontally(findChild(card, button), card, button)
        // Long values wrap under their line and never run into the next one.
        for (const n of [15, 16, 17]) {
            const line = findChild(card, "infoLine" + n)
            const value = findChild(line, "infoValue")
            insideHorizontally(value, card, "value " + n)
            verify(value.y + value.contentHeight <= line.height + 0.5, "value " + n + " stays in its line")
            noOverlap(findChild(line, "infoKey"), value, card, "key and value " + n)
        }
        verify(findChild(findChild(card, "infoLine15"), "infoValue").lineCount > 1, "the long error wraps")
        // Texts of the register are never markup.
        compare(findChild(findChild(card, "infoLine17"), "infoValue").textFormat, Text.PlainText)
        compare(findChild(findChild(card, "infoLine17"), "infoValue").text, "<b>bold</b>")
        verify(actions.height > 0)
    }

    // ---- the task rows ------------------------------------------------------------

    function taskRow(values) {
        const row = { "uuid": "t-1", "kktUuid": "kkt-1", "kktName": "Касса 1", "taskName": "OpenShift",
                      "jsonTask": "{\"type\":\"openShift\"}", "jsonAnswer": "{}", "isCompleted": false, "isQueued": false,
                      "errorCode": 0, "errorMessage": "", "completedAt": 0, "createdBy": 1,
                      "createdAt": 1700000000, "updatedAt": 1700000000, "checkedBy": "",
                      "outcomeUnknown": false, "receiptRecorded": false }
        for (const key in values)
            row[key] = values[key]
        return row
    }

    function test_taskRowStates_data() {
        return [
            { tag: "running", values: {}, status: "Не выполнена", repeat: true,
              lines: { errorCodeLine: false, errorLine: false, commandLine: true, answerLine: false } },
            { tag: "completed", values: { isCompleted: true, jsonAnswer: "{\"shiftNumber\":5}" },
              status: "Выполнена", repeat: false,
              lines: { errorCodeLine: false, errorLine: false, commandLine: true, answerLine: true } },
            { tag: "failed", values: { errorCode: 68, errorMessage: "Смена превысила 24 часа" },
              status: "Не выполнена", repeat: true,
              lines: { errorCodeLine: true, errorLine: true, commandLine: true, answerLine: false } },
            { tag: "short error text", values: { errorCode: 3, errorMessage: "Нет" },
              status: "Не выполнена", repeat: true,
              lines: { errorCodeLine: true, errorLine: false, commandLine: true, answerLine: false } },
            { tag: "queued", values: { isQueued: true, errorCode: -14, jsonAnswer: "" },
              status: "В очереди", repeat: false, cancel: true,
              lines: { errorCodeLine: false, errorLine: false, commandLine: true, answerLine: false } },
            { tag: "to check on the register",
              values: { errorCode: -15, errorMessage: "Проверьте кассу: на ККТ открыт документ (чек заказа №12)" },
              status: "Проверьте кассу", repeat: false, check: true,
              lines: { errorCodeLine: true, errorLine: true, commandLine: true, answerLine: false } },
            // A sale whose run ended without the register's answer (an earlier
            // run left it open): checked on the register, never repeated.
            { tag: "a sale whose outcome is not known",
              values: { taskName: "Sell", errorCode: -20, outcomeUnknown: true,
                        errorMessage: "Программа остановилась, не записав ответ ККТ на задание: его исход не известен, проверьте кассу" },
              status: "Проверьте кассу", repeat: false, check: true,
              lines: { errorCodeLine: true, errorLine: true, commandLine: true, answerLine: false } },
            // ... whose receipt has its record: nothing to check, nothing to repeat.
            { tag: "a sale whose outcome is not known, its receipt recorded",
              values: { taskName: "Sell", errorCode: -20, outcomeUnknown: true, receiptRecorded: true,
                        errorMessage: "Программа остановилась, не записав ответ ККТ на задание: его исход не известен, проверьте кассу" },
              status: "Не выполнена", repeat: false, check: false,
              lines: { errorCodeLine: true, errorLine: true, commandLine: true, answerLine: false } },
            // Any other task the program stopped in the middle of is repeated.
            { tag: "a shift opening whose outcome is not known",
              values: { errorCode: -20,
                        errorMessage: "Программа остановилась, не записав ответ ККТ на задание: его исход не известен, проверьте кассу" },
              status: "Не выполнена", repeat: true, check: false,
              lines: { errorCodeLine: true, errorLine: true, commandLine: true, answerLine: false } },
            { tag: "sent again", values: { errorCode: -16, errorMessage: "Задание не дошло до ККТ и отправлено снова" },
              status: "Не выполнена", repeat: false,
              lines: { errorCodeLine: true, errorLine: true, commandLine: true, answerLine: false } },
            { tag: "checked by a person",
              values: { errorCode: -17, checkedBy: "Иванова Анна",
                        errorMessage: "Проверено: Документ на кассе есть; сверено (пользователь Иванова Анна)" },
              status: "Проверено", statusType: "secondary", repeat: false,
              lines: { errorCodeLine: false, errorLine: true, checkedByLine: true, commandLine: true, answerLine: false } }
        ]
    }

    function test_taskRowStates(data) {
        tasksModel.reset([taskRow(data.values)])
        const page = createTemporaryObject(taskManagerComponent, testCase, { width: 900 })
        const row = findChild(page, "taskRow_0")
        verify(row)
        compare(row.height, DpiSettings.scaling(64))
        compare(findChild(findChild(row, "taskStatus"), "badgeText").text, data.status)
        if (data.statusType !== undefined)
            compare(findChild(row, "taskStatus").type, data.statusType)
        compare(findChild(row, "repeatButton").visible, data.repeat)
        compare(findChild(row, "cancelButton").visible, data.cancel === true)
        compare(findChild(row, "checkButton").visible, data.check === true)
        const names = { "Sell": "Чек прихода" }
        compare(findChild(row, "taskName").text, data.values.taskName === undefined ? "Открытие смены"
                                                 : names[data.values.taskName] || data.values.taskName)
        mouseClick(findChild(row, "expandButton"))
        compare(page.listView.currentIndex, 0)
        tryVerify(function () { return row.height > DpiSettings.scaling(64) }, 5000)
        for (const line in data.lines)
            compare(findChild(row, line).visible, data.lines[line], line)
        if (data.values.checkedBy) {
            compare(findChild(findChild(row, "checkedByLine"), "detailValue").text, data.values.checkedBy)
            compare(findChild(row, "errorLine").children[0].text, "Решение", "a decision, not an error")
            const details = findChild(row, "taskDetails")
            tryVerify(function () { return row.height >= details.y + details.height }, 5000)
            waitForRendering(page)
            shoot("settled-row-dark.png")
        }
        mouseClick(findChild(row, "expandButton"))
        compare(page.listView.currentIndex, -1)
        tryCompare(row, "height", DpiSettings.scaling(64), 5000)
    }

    // A task is named as the screens name it, a custom task by its
    // command; the command and the answer are labelled fields, not JSON.
    function test_taskRowNamesAndFields() {
        tasksModel.reset([taskRow({ uuid: "c", taskName: "Custom",
                                   jsonTask: "{\"type\":\"getDeviceStatus\"}",
                                   jsonAnswer: "{\"shiftNumber\":5,\"operator\":{\"name\":\"Иванова Анна\"}}",
                                   isCompleted: true }),
                          taskRow({ uuid: "x", taskName: "XReport",
                                   jsonTask: "{\"type\":\"reportX\",\"operator\":{\"name\":\"Иванова Анна\",\"vatin\":\"\"}}" })])
        const page = createTemporaryObject(taskManagerComponent, testCase, { width: 900 })
        const custom = findChild(page, "taskRow_0")
        compare(findChild(custom, "taskName").text, "Запрос состояния ККТ")
        mouseClick(findChild(custom, "expandButton"))
        tryVerify(function () { return custom.height > DpiSettings.scaling(64) }, 5000)
        compare(findChild(findChild(custom, "commandLine"), "detailValue").text,
                "Тип: Запрос состояния ККТ (getDeviceStatus)")
        compare(findChild(findChild(custom, "answerLine"), "detailValue").text,
                "Номер смены: 5\nКассир: Имя: Иванова Анна")
        const report = findChild(page, "taskRow_1")
        compare(findChild(report, "taskName").text, "X-отчет")
        mouseClick(findChild(report, "expandButton"))
        tryVerify(function () { return report.height > DpiSettings.scaling(64) }, 5000)
        compare(findChild(findChild(report, "commandLine"), "detailValue").text,
                "Тип: X-отчет (reportX)\nКассир: Имя: Иванова Анна, ИНН: —")
    }

    // The register's answer reads as the register screens name its fields.
    function test_taskAnswerInTheScreensWords() {
        tasksModel.reset([taskRow({ uuid: "s", taskName: "LongDeviceStatus", isCompleted: true,
                                   jsonAnswer: "{\"serial\":\"0001\",\"registrationNumber\":\"0000000001012345\","
                                               + "\"notSentCount\":0,\"dataForSendIsEmpty\":true,"
                                               + "\"fn\":{\"code\":0,\"description\":\"без ошибок\"}}" })])
        const page = createTemporaryObject(taskManagerComponent, testCase, { width: 900 })
        const row = findChild(page, "taskRow_0")
        mouseClick(findChild(row, "expandButton"))
        tryVerify(function () { return row.height > DpiSettings.scaling(64) }, 5000)
        compare(findChild(findChild(row, "answerLine"), "detailValue").text,
                "Заводской номер ККТ: 0001\nРегистрационный номер: 0000000001012345\n"
                + "Количество неотправленных ФД: 0\nКонтейнер для отправки пуст: Да\n"
                + "Фискальный накопитель: Код ошибки: 0, Описание: без ошибок")
    }

    function test_taskRowsOneExpandedAndRepeat() {
        tasksModel.reset([taskRow({ uuid: "a" }), taskRow({ uuid: "b", taskName: "XReport" })])
        const page = createTemporaryObject(taskManagerComponent, testCase, { width: 900 })
        const first = findChild(page, "taskRow_0")
        const second = findChild(page, "taskRow_1")
        compare(findChild(second, "taskName").text, "X-отчет")
        mouseClick(findChild(first, "expandButton"))
        mouseClick(findChild(second, "expandButton"))
        compare(page.listView.currentIndex, 1)
        verify(!first.isCurrentItem)
        const repeats = createTemporaryObject(spyComponent, testCase, { target: page, signalName: "repeatTaskClicked" })
        mouseClick(findChild(second, "repeatButton"))
        compare(repeats.count, 1)
        compare(repeats.signalArguments[0][0], "b")
    }

    // The date of a task row names its month in the screen's language.
    function test_taskDateInTheScreensLanguage_data() {
        return [
            { tag: "Russian", english: false, locale: "ru_RU", cyrillic: true },
            { tag: "English", english: true, locale: "en_US", cyrillic: false }
        ]
    }

    function test_taskDateInTheScreensLanguage(data) {
        verify(testLanguage.setEnglish(data.english))
        tasksModel.reset([taskRow({ updatedAt: 1700000000 })])
        const page = createTemporaryObject(taskManagerComponent, testCase, { width: 900 })
        const shown = findChild(findChild(page, "taskRow_0"), "taskTime").text
        testLanguage.setEnglish(false)
        compare(shown, new Date(1700000000 * 1000).toLocaleString(Qt.locale(data.locale), "dd MMM hh:mm:ss"))
        compare(/[А-Яа-я]/.test(shown), data.cyrillic, shown)
    }

    // A queued task is cancelled only with a reason: an empty one is refused
    // in the dialog, which stays open; the reason given reaches the host.
    function test_queuedTaskIsCancelledWithAReason() {
        tasksModel.reset([taskRow({ uuid: "done", isCompleted: true }),
                          taskRow({ uuid: "q-1", taskName: "CashIn", isQueued: true, errorCode: -14 })])
        const page = createTemporaryObject(taskManagerComponent, testCase, { width: 900 })
        const queued = findChild(page, "taskRow_1")
        verify(!findChild(findChild(page, "taskRow_0"), "cancelButton").visible)
        const cancels = createTemporaryObject(spyComponent, testCase, { target: page, signalName: "cancelTaskClicked" })
        mouseClick(findChild(queued, "cancelButton"))
        const dialog = page.cancelDialog
        tryVerify(function () { return dialog.opened }, 5000)
        const reason = findChild(dialog.contentItem, "cancelReason")
        const accept = findChild(findChild(dialog.contentItem, "cancelFooter"), "acceptButton")
        reason.text = "   "
        mouseClick(accept)
        compare(cancels.count, 0)
        verify(dialog.opened, "an empty reason keeps the dialog open")
        verify(reason.isError)
        verify(findChild(reason, "footerLabel").visible, "the dialog says a reason is needed")
        reason.text = " ККТ в ремонте "
        verify(!reason.isError, "typing clears the mark")
        mouseClick(accept)
        compare(cancels.count, 1)
        compare(cancels.signalArguments[0][0], "q-1")
        compare(cancels.signalArguments[0][1], "ККТ в ремонте")
        tryVerify(function () { return !dialog.opened }, 5000)
        // Opened again, it starts empty; "Назад" sends nothing.
        mouseClick(findChild(queued, "cancelButton"))
        tryVerify(function () { return dialog.opened }, 5000)
        compare(reason.text, "")
        mouseClick(findChild(findChild(dialog.contentItem, "cancelFooter"), "rejectButton"))
        tryVerify(function () { return !dialog.opened }, 5000)
        compare(cancels.count, 1)
    }

    // A task flagged for a check is settled only with what the register
    // shows and a reason: without either the dialog stays open; both reach
    // the host. Opened again, it asks anew.
    function test_flaggedTaskIsSettledWithAFindingAndAReason() {
        tasksModel.reset([taskRow({ uuid: "done", isCompleted: true }),
                          taskRow({ uuid: "failed", taskName: "Sell", errorCode: 7, errorMessage: "Ошибка ККТ" }),
                          taskRow({ uuid: "flagged", taskName: "Sell", errorCode: -15,
                                    errorMessage: "Проверьте кассу: на ККТ открыт документ (чек заказа №12)" })])
        const page = createTemporaryObject(taskManagerComponent, testCase, { width: 900 })
        verify(!findChild(findChild(page, "taskRow_0"), "checkButton").visible, "a completed task offers a check")
        verify(!findChild(findChild(page, "taskRow_1"), "checkButton").visible, "a failed task offers a check")
        const flagged = findChild(page, "taskRow_2")
        verify(findChild(flagged, "checkButton").visible)
        verify(!findChild(flagged, "repeatButton").visible)
        const checks = createTemporaryObject(spyComponent, testCase, { target: page, signalName: "checkTaskClicked" })
        const dialog = page.checkDialog
        const reason = findChild(dialog.contentItem, "checkReason")
        const accept = findChild(findChild(dialog.contentItem, "checkFooter"), "acceptButton")
        const cases = [
            { choice: "", reason: "сверено", sent: false, why: "nothing chosen" },
            { choice: "checkNoDocument", reason: "  ", sent: false, why: "no reason" },
            { choice: "checkNoDocument", reason: " чека нет в X-отчёте ", sent: true, made: false },
            { choice: "checkDocumentMade", reason: "чек напечатан", sent: true, made: true }
        ]
        for (const c of cases) {
            mouseClick(findChild(flagged, "checkButton"))
            tryVerify(function () { return dialog.opened }, 5000)
            compare(reason.text, "", "it opens empty")
            verify(!findChild(dialog.contentItem, "checkDocumentMade").checked, "it opens with nothing chosen")
            verify(!findChild(dialog.contentItem, "checkNoDocument").checked, "it opens with nothing chosen")
            if (c.choice !== "")
                mouseClick(findChild(dialog.contentItem, c.choice))
            reason.text = c.reason
            const before = checks.count
            mouseClick(accept)
            if (!c.sent) {
                compare(checks.count, before, c.why)
                verify(dialog.opened, c.why + " keeps the dialog open")
                // What is missing is said.
                compare(findChild(dialog.contentItem, "checkNotReady").visible, c.choice === "", c.why)
                compare(findChild(reason, "footerLabel").visible, c.reason.trim() === "", c.why)
                if (c.choice === "") {
                    compare(findChild(dialog.contentItem, "checkNotReady").text, "Выберите, есть ли документ на кассе")
                    mouseClick(findChild(dialog.contentItem, "checkNoDocument"))
                    verify(!findChild(dialog.contentItem, "checkNotReady").visible, "a choice clears it")
                }
                mouseClick(findChild(findChild(dialog.contentItem, "checkFooter"), "rejectButton"))
                tryVerify(function () { return !dialog.opened }, 5000)
                compare(checks.count, before, "\"Назад\" sends nothing")
                continue
            }
            compare(checks.count, before + 1)
            compare(checks.signalArguments[before][0], "flagged")
            compare(checks.signalArguments[before][1], c.made)
            compare(checks.signalArguments[before][2], c.reason.trim())
            tryVerify(function () { return !dialog.opened }, 5000)
        }
    }

    function test_taskRowLongTexts_data() {
        return widths
    }

    function test_taskRowLongTexts(data) {
        tasksModel.reset([taskRow({ kktName: longName, taskName: longWord, errorCode: 5,
                                   errorMessage: "<img src=\"file:///etc/passwd\">" + longError,
                                   jsonAnswer: "{\"text\":\"<b>" + longWord + "</b>\"}" })])
        const page = createTemporaryObject(taskManagerComponent, testCase, { width: data.width })
        const row = findChild(page, "taskRow_0")
        const summary = ["taskTime", "taskKktName", "taskName", "taskStatus", "repeatButton", "expandButton"]
        for (const name of summary)
            insideHorizontally(findChild(row, name), row, name)
        noOverlap(findChild(row, "taskKktName"), findChild(row, "taskName"), row, "register and task")
        noOverlap(findChild(row, "taskName"), findChild(row, "taskStatus"), row, "task and status")
        noOverlap(findChild(row, "taskStatus"), findChild(row, "repeatButton"), row, "status and repeat")
        noOverlap(findChild(row, "repeatButton"), findChild(row, "expandButton"), row, "repeat and arrow")
        for (const name of ["taskKktName", "taskName"]) {
            const text = findChild(row, name)
            verify(text.contentHeight <= text.height + 0.5, name + " stays in the summary row")
        }
        mouseClick(findChild(row, "expandButton"))
        tryVerify(function () { return row.height > DpiSettings.scaling(64) * 2 }, 5000)
        const error = findChild(findChild(row, "errorLine"), "detailValue")
        compare(error.textFormat, Text.PlainText)
        verify(error.text.indexOf("<img") === 0, "the error text is shown as it came")
        const answer = findChild(findChild(row, "answerLine"), "detailValue")
        compare(answer.textFormat, Text.PlainText)
        verify(answer.text.indexOf("<b>") > 0, "markup inside the answer is shown as text")
        for (const line of ["errorLine", "commandLine", "answerLine"])
            insideHorizontally(findChild(findChild(row, line), "detailValue"), row, line)
        tryVerify(function () { return row.height >= row.childrenRect.height - 1 }, 5000)
    }

    // ---- printers -------------------------------------------------------------------

    function test_printerCards_data() {
        return [
            { tag: "pos with drawer", type: "pos", actions: { cashdrawer: true }, badge: "ESC/POS", folds: true },
            { tag: "pos without drawer", type: "pos", actions: { cashdrawer: false }, badge: "ESC/POS", folds: false },
            { tag: "kkt with drawer", type: "kkt", actions: { cashdrawer: true }, badge: "ККТ", folds: true },
            { tag: "zpl", type: "zpl", actions: {}, badge: "ZLP", folds: false },
            { tag: "system", type: "system", actions: {}, badge: "Системный принтер", folds: false }
        ]
    }

    function test_printerCards(data) {
        printerModel.reset([{ uuid: "p-1", name: "Кухня", type: data.type, jsonData: "{}", actions: data.actions,
                              info: [] }])
        const view = createTemporaryObject(printersComponent, testCase, { width: 900 })
        const card = findChild(view, "printerCard_0")
        compare(findChild(findChild(card, "typeBadge"), "badgeText").text, data.badge)
        compare(card.isAvailableFull, data.folds)
        compare(findChild(card, "foldArrow").parent.visible, data.folds)
        mouseClick(findChild(card, "printerHeaderArea"), 20, card.shortHeight / 2)
        if (!data.folds) {
            compare(card.height, card.shortHeight)
            return
        }
        tryCompare(card, "height", card.shortHeight + findChild(card, "printerBody").height, 5000)
        const actions = createTemporaryObject(spyComponent, testCase, { target: view, signalName: "actionClicked" })
        mouseClick(findChild(card, "cashdrawerButton"))
        compare(actions.signalArguments[0][0], "p-1")
        compare(actions.signalArguments[0][1], "cashdrawer")
        const removes = createTemporaryObject(spyComponent, testCase, { target: view, signalName: "removeClicked" })
        mouseClick(findChild(card, "removeButton"))
        compare(removes.signalArguments[0][1], "Кухня")
        verify(card.isFullShow)
    }

    function test_printerCardLongTexts_data() {
        return widths
    }

    function test_printerCardLongTexts(data) {
        printerModel.reset([{ uuid: "p-1", name: longName + longWord, type: "pos", jsonData: "{}",
                              actions: { cashdrawer: true },
                              info: [{ key: "Состояние", value: longError, colorText: "red" }, { key: "Бумага", value: "есть" }] }])
        const view = createTemporaryObject(printersComponent, testCase, { width: data.width })
        const card = findChild(view, "printerCard_0")
        const name = findChild(card, "printerName")
        verify(name.truncated)
        insideHorizontally(name, card, "name")
        noOverlap(name, findChild(card, "printerRightRow"), card, "name and buttons")
        card.isFullShow = true
        tryVerify(function () { return card.height > card.shortHeight * 2 }, 5000)
        const values = findAllInfoValues(card)
        compare(values.length, 2)
        compare(String(values[0].color), String(Qt.color("red")))
        compare(String(values[1].color), String(Theme.colorTextPrimary))
        insideHorizontally(values[0], card, "info value")
        verify(values[0].lineCount > 1 || data.width > 1400)
    }

    function findAllInfoValues(root) {
        const found = []
        const walk = function (item) {
            for (let i = 0; i < item.children.length; ++i) {
                const child = item.children[i]
                if (child.objectName === "printerInfoValue")
                    found.push(child)
                walk(child)
            }
        }
        walk(root)
        return found
    }

    // ---- device search ------------------------------------------------------------

    function test_deviceSearchRows_data() {
        return [
            { tag: "printer over ip", row: { type: "Принтер", connectionType: "ip", ip: "127.0.0.1", port: 9100, mac: "" },
              address: "IP: 127.0.0.1:9100", kind: "qrc:/icons/printer-gray.svg", link: "qrc:/icons/world-white.svg" },
            { tag: "register over bluetooth", row: { type: "Ккт", connectionType: "bluetooth", ip: "", port: 0,
                                                     mac: "00:11:22:33:44:55" },
              address: "bluetooth 00:11:22:33:44:55", kind: "qrc:/icons/terminal-gray.svg",
              link: "qrc:/icons/bluetooth-white.svg" },
            { tag: "unknown kind", row: { type: longWord, connectionType: "usb", ip: "", port: 0, mac: "1-2" },
              address: "usb 1-2", kind: "qrc:/icons/warning-gray.svg", link: "" }
        ]
    }

    function test_deviceSearchRows(data) {
        foundModel.reset([data.row])
        const view = createTemporaryObject(searchComponent, testCase, { width: 652 })
        const starts = createTemporaryObject(spyComponent, testCase, { target: view, signalName: "startedSearching" })
        const stops = createTemporaryObject(spyComponent, testCase, { target: view, signalName: "stoppedSearching" })
        verify(!view.listView.visible)
        compare(findChild(view, "deviceSearch.hint").text, "Включите поиск, чтобы подключить оборудование поблизости")
        mouseClick(view.searchSwitch)
        compare(starts.count, 1)
        verify(view.listView.visible)
        tryVerify(function () { return view.listView.count === 1 }, 5000)
        const row = view.listView.itemAtIndex(0)
        compare(findChild(row, "addressText").text, data.address)
        compare(String(findChild(row, "kindIcon").source), data.kind)
        compare(findChild(row, "connectionIcon").visible, data.link !== "")
        insideHorizontally(findChild(row, "kindText"), row, "kind")
        mouseClick(view.searchSwitch)
        compare(stops.count, 1)
        verify(!view.listView.visible)
    }

    // ---- the settings form rows ---------------------------------------------------

    function test_settingsRowEditors_data() {
        return [
            { tag: "title", props: { title: "Сеть", isTitle: true, fieldType: "" }, editor: "none" },
            { tag: "bool with options", props: { title: "x", fieldType: "bool", fieldOptions: ["a", "b"], body: true },
              editor: "checkbox" },
            { tag: "only variants, no options", props: { title: "x", fieldType: "QString", onlyVariants: true },
              editor: "emptychoice" },
            { tag: "only variants", props: { title: "x", fieldType: "QString", onlyVariants: true, fieldOptions: ["a"] },
              editor: "combobox" },
            { tag: "int", props: { title: "IPPort", fieldType: "int", body: 5555 }, editor: "textfield" },
            { tag: "file", props: { title: "x", fieldType: "QString", componentType: "filePicker" },
              editor: "filepicker" },
            { tag: "unknown type", props: { title: "x", fieldType: "QJsonObject" }, editor: "none" }
        ]
    }

    function test_settingsRowEditors(data) {
        const row = createTemporaryObject(settingsRowComponent, testCase, Object.assign({ width: 600 }, data.props))
        compare(row.editorKind, data.editor)
        compare(row.editor === null, data.editor === "none")
        if (data.editor === "textfield") {
            compare(row.editor.textField.inputMethodHints, Qt.ImhDigitsOnly)
            compare(row.editor.text, "5555")
        }
        if (data.editor === "filepicker")
            compare(findChild(row, "fileButton").text, "Выбрать файл")
    }

    // The tree's hint for an item is shown under its editor, whole, inside
    // the row; an item without one shows none, and a title never does.
    function test_settingsRowHint_data() {
        const kassatka = "Адрес с http:// — соединение с кассой не шифруется; для шифрования укажите https:// и сертификат клиента"
        return [
            { tag: "text field", props: { title: "Адрес кассы", fieldType: "QString", comment: kassatka }, shown: true },
            { tag: "list", props: { title: "Модель", fieldType: "QString", fieldOptions: ["Авто"], body: "Авто",
                                    comment: "Указывать не обязательно, определяется автоматически" }, shown: true },
            { tag: "no hint", props: { title: "IP адрес", fieldType: "QString" }, shown: false },
            { tag: "title", props: { title: "Сеть", isTitle: true, fieldType: "", comment: "x" }, shown: false }
        ]
    }

    function test_settingsRowHint(data) {
        const row = createTemporaryObject(settingsRowComponent, testCase, Object.assign({ width: 600 }, data.props))
        const hint = findChild(row, "commentLabel")
        compare(hint.visible, data.shown)
        if (!data.shown)
            return
        compare(hint.text, data.props.comment)
        verify(!hint.truncated)
        insideHorizontally(hint, row, "hint")
        const editorBottom = row.editor.mapToItem(row, 0, row.editor.height).y
        const hintTop = hint.mapToItem(row, 0, 0).y
        verify(hintTop >= editorBottom, "the hint overlaps its editor: " + hintTop + " < " + editorBottom)
        verify(hintTop + hint.height <= row.height + 0.5, "the hint runs out of its row")
        // The title stands beside its editor, not beside the hint.
        const titleTop = row.titleLabel.mapToItem(row, 0, 0).y
        const editorTop = row.editor.mapToItem(row, 0, 0).y
        verify(titleTop <= editorTop + 0.5 && titleTop + row.titleLabel.height >= editorBottom - 0.5,
               "the title " + titleTop + "+" + row.titleLabel.height + " is not beside its editor " + editorTop + "-" + editorBottom)
    }

    // A register form in a venue without a legal entity says what is
    // missing instead of a text field that could never be saved; the save's
    // error marks it.
    function test_noLegalEntitySaysSo() {
        const row = createTemporaryObject(settingsRowComponent, testCase,
                                          { width: 600, title: "Юридическое лицо", fieldType: "QString", isRequired: true,
                                            body: "" })
        compare(row.editorKind, "emptychoice")
        verify(findChild(row, "textEditor") === null)
        const note = findChild(row, "emptyChoiceNote")
        verify(note.text.indexOf("Юридических лиц нет") === 0, note.text)
        compare(note.color, Theme.colorTextSecondary)
        row.error = "Необходимо указать юр.лицо"
        compare(note.color, Theme.colorRed)
        compare(findChild(row, "errorLabel").text, "Необходимо указать юр.лицо")
        verify(findChild(row, "errorLabel").visible)
    }

    function test_errorMarksItsFieldUntilChanged_data() {
        return [
            { tag: "text field", props: { fieldType: "QString", body: "" }, editor: "textEditor",
              change: function (row) { row.editor.text = "Касса 2"; row.editor.editingFinished() } },
            { tag: "combo box", props: { fieldType: "QString", fieldOptions: ["ООО Ромашка", "ИП Петров"], body: "" },
              editor: "comboEditor", change: function (row) { findChild(row, "comboEditor").activated(1) } },
            { tag: "check box", props: { fieldType: "bool", body: false }, editor: "checkEditor",
              change: function (row) { mouseClick(findChild(row, "checkEditor")) } }
        ]
    }

    function test_errorMarksItsFieldUntilChanged(data) {
        const row = createTemporaryObject(settingsRowComponent, testCase,
                                          Object.assign({ width: 600, title: "name" }, data.props))
        const editor = findChild(row, data.editor)
        verify(!editor.isError)
        row.error = "Имя уже занято"
        verify(editor.isError, "the error marks its field")
        data.change(row)
        verify(!editor.isError, "the changed field is no longer marked")
        verify(!row.hasError)
        // The next check may find the fault again.
        row.error = ""
        row.error = "Имя уже занято"
        verify(editor.isError)
    }

    function test_settingsRowStates_data() {
        return [
            { tag: "error", props: { error: "Имя не может быть пустым" }, waiter: false },
            { tag: "busy", props: { isLoading: true }, waiter: true },
            { tag: "long error", props: { error: longError }, waiter: false }
        ]
    }

    function test_settingsRowStates(data) {
        const plain = createTemporaryObject(settingsRowComponent, testCase,
                                            { width: 600, title: "name", fieldType: "QString", fieldOptions: ["a", "b"],
                                              body: "c" })
        const row = createTemporaryObject(settingsRowComponent, testCase,
                                          Object.assign({ width: 600, title: "name", fieldType: "QString",
                                                          fieldOptions: ["a", "b"], body: "c" }, data.props))
        compare(findChild(row, "comboEditor").currentIndex, -1)
        compare(findChild(row, "loadingWaiter").visible, data.waiter)
        const label = findChild(row, "errorLabel")
        compare(label.visible, !!data.props.error)
        if (data.props.error) {
            compare(row.titleLabel.height, Math.max(row.editor.height, row.titleLabel.contentHeight,
                                                    DpiSettings.scaling(24)) - 16)
            compare(plain.titleLabel.height, Math.max(plain.editor.height, plain.titleLabel.contentHeight,
                                                      DpiSettings.scaling(24)))
            insideHorizontally(label, row, "error label")
            verify(label.truncated === (data.props.error === longError))
        }
        const spy = createTemporaryObject(spyComponent, testCase, { target: row, signalName: "bodyInputed" })
        findChild(row, "comboEditor").activated(1)
        compare(spy.signalArguments[0][0], "b")
    }

    function test_settingsRowTitle() {
        const row = createTemporaryObject(settingsRowComponent, testCase,
                                          { width: 600, title: "IPPort", titleLevel: 2, isRequired: true,
                                            fieldType: "int" })
        compare(row.titleLabel.text, DeviceSettingFields.deviceSettingTitle("IPPort") + "*")
        compare(row.titleLabel.leftPadding, 2 * DpiSettings.scaling(20))
        compare(row.fileNameOf("file:///C:\\data\\tasks.json"), "tasks.json")
    }

    Component {
        id: formComponent
        DeviceSettingsView { model: formModel; width: 900; height: 700; visible: true }
    }

    // The form's rows take taps and keys: a text field gets the focus.
    function test_formRowTakesTheFocus() {
        const rows = []
        for (let i = 0; i < 14; ++i)
            rows.push({ name: "Поле " + i, value: "v" + i, additionalData: "", dataType: "QString", options: [],
                        level: 0, isTitle: false, isRequired: false, comment: "", errorText: "", isLoading: false,
                        onlyVariants: false, widgetType: "" })
        formModel.reset(rows)
        const form = createTemporaryObject(formComponent, testCase)
        const row = findChild(form, "settingRow_Поле 1")
        verify(row)
        const field = row.editor.textField
        verify(field.width > 0 && field.height > 0)
        mouseClick(field)
        tryVerify(function () { return field.activeFocus }, 3000)
    }

    // ---- diagnostics ------------------------------------------------------------------

    function test_diagnosticsRows_data() {
        return [
            { tag: "no errors", props: {}, rows: 11, network: "-", empty: "Нет" },
            { tag: "container empty", props: { dataForSendIsEmpty: true }, rows: 11, network: "-", empty: "Да" },
            { tag: "register's zero dates", props: { notSentFirstDocDateTime: "1970-01-01T00:00:00+03:00",
                                                     lastSuccessConnectionDateTime: "1970-01-01T00:00:00",
                                                     lastSuccessKeysUpdate: "1970-01-01T00:00:00Z" },
              rows: 11, network: "-", empty: "Нет" },
            { tag: "first unsent date", props: { notSentFirstDocDateTime: "2026-12-17T08:15:00" }, rows: 12,
              network: "-", empty: "Нет" },
            { tag: "all dates", props: { notSentFirstDocDateTime: "2026-12-17T08:15:00",
                                         lastSuccessConnectionDateTime: "2026-12-16T23:05:00",
                                         lastSuccessKeysUpdate: "2026-11-01T10:00:00", networkDescription: "нет сети" },
              rows: 14, network: "нет сети", empty: "Нет" }
        ]
    }

    function test_diagnosticsRows(data) {
        const view = createTemporaryObject(diagnosticsComponent, testCase, Object.assign({ width: 800 }, data.props))
        compare(view.model.length, data.rows)
        compare(view.model[2].value, data.network)
        compare(view.model[10].value, data.empty)
        if (data.rows >= 12)
            compare(view.model[11].value, new Date("2026-12-17T08:15:00").toLocaleString(Utils.uiLocale(), "dd MMM hh:mm"))
        if (data.rows >= 12)
            verify(/^17 \S+ 08:15$/.test(view.model[11].value), view.model[11].value)
    }

    function test_diagnosticsLongTextStaysInItsRow_data() {
        return widths
    }

    function test_diagnosticsLongTextStaysInItsRow(data) {
        const view = createTemporaryObject(diagnosticsComponent, testCase,
                                           { width: data.width, networkDescription: longError + " " + longWord })
        const row = view.listView.itemAtIndex(2)
        const next = view.listView.itemAtIndex(3)
        const value = findChild(row, "diagnosticsValue")
        verify(value.lineCount > 1)
        verify(value.contentHeight <= row.height, "the long text stays in its row")
        verify(next.y >= row.y + row.height - 0.5, "the next row starts below")
        insideHorizontally(value, row, "value")
        compare(findChild(view.listView.itemAtIndex(0), "diagnosticsKey").parent.height,
                DpiSettings.scaling(38) + DpiSettings.scaling(8))
    }

    // ---- the register section -------------------------------------------------------

    function test_kktSectionStackAndRemoval() {
        kktModel.reset([kktRow({ uuid: "kkt-9", name: "Касса <i>9</i>" })])
        const widget = createTemporaryObject(kktWidgetComponent, testCase)
        compare(widget.stack.currentItem, widget.listPage)

        // Adding pushes the form at once; editing waits for the host.
        widget.listPage.addClicked()
        tryCompare(widget.stack, "busy", false, 5000)
        compare(widget.stack.currentItem, widget.formPage)
        compare(widget.formPage.title, "Добавление устройства")
        // Stored by a save whose check was given up: from then on the
        // form edits that register.
        formModel.storedUuid = "kkt-new"
        compare(widget.formPage.title, "Редактирование устройства")
        formModel.storedUuid = ""
        widget.formPage.tabBar.currentIndex = 2
        compare(formModel.minUsefulLevel, 2)
        widget.formPage.backClicked()
        tryCompare(widget.stack, "busy", false, 5000)
        compare(widget.formPage.tabBar.currentIndex, 0)
        let next = null
        widget.editClicked.connect(function (uuid, callback) { next = callback })
        widget.listPage.editClicked("kkt-9")
        compare(widget.stack.currentItem, widget.listPage)
        next()
        tryCompare(widget.stack, "busy", false, 5000)
        compare(widget.formPage.title, "Редактирование устройства")
        widget.stack.pop()
        tryCompare(widget.stack, "busy", false, 5000)

        // The task manager is reloaded before it is shown.
        const order = []
        widget.taskManagerClicked.connect(function () { order.push(widget.stack.currentItem === widget.listPage) })
        widget.listPage.taskManagerClicked()
        compare(order, [true])
        tryCompare(widget.stack, "busy", false, 5000)
        compare(widget.stack.currentItem, widget.taskManagerPage)
        widget.taskManagerPage.backClicked()
        tryCompare(widget.stack, "busy", false, 5000)
        compare(widget.stack.currentItem, widget.listPage)

        // Diagnostics: the answer's values, defaults for missing keys; a
        // broken answer is not shown.
        let diagnose = null
        widget.ofdDiagnosticsClicked.connect(function (uuid, callback) { diagnose = callback })
        widget.listPage.ofdDiagnosticsClicked("kkt-9")
        diagnose("not json")
        compare(widget.stack.currentItem, widget.listPage)
        diagnose("{\"notSentCount\": 4, \"ofdDescription\": null}")
        tryCompare(widget.stack, "busy", false, 5000)
        compare(widget.stack.currentItem, widget.diagnosticsPage)
        compare(widget.diagnosticsPage.notSentCount, 4)
        compare(widget.diagnosticsPage.ofdDescription, "")
        // Dates are shown as day, month and time, never as an object's text.
        const shown = widget.diagnosticsPage.dateText("2024-01-31T12:00:00+03:00")
        verify(/^\d\d \S+ \d\d:\d\d$/.test(shown), shown)
        compare(widget.diagnosticsPage.dateText("не дата"), "не дата")
        widget.diagnosticsPage.backClicked()
        tryCompare(widget.stack, "busy", false, 5000)

        // Removal asks with the name (as plain text); cancel emits nothing.
        const removes = createTemporaryObject(spyComponent, testCase, { target: widget, signalName: "removeClicked" })
        widget.listPage.removeClicked("kkt-9", "Касса <i>9</i>")
        tryCompare(widget.removeDialog, "opened", true, 5000)
        compare(widget.removeDialog.text, "Вы действительно хотите удалить Касса <i>9</i>?")
        compare(findChild(widget.removeDialog.contentItem, "statusTitle").textFormat, Text.PlainText)
        mouseClick(findChild(widget.removeDialog.contentItem, "rejectButton"))
        tryCompare(widget.removeDialog, "opened", false, 5000)
        compare(removes.count, 0)
        widget.listPage.removeClicked("kkt-9", "Касса <i>9</i>")
        tryCompare(widget.removeDialog, "opened", true, 5000)
        mouseClick(findChild(widget.removeDialog.contentItem, "acceptButton"))
        compare(removes.count, 1)
        compare(removes.signalArguments[0][0], "kkt-9")
    }

    // ---- the settings page around the register section -----------------------------

    function test_registerActionsBusyUntilAnswered_data() {
        return [
            { tag: "open shift", signal: "openShiftClicked", call: "openKKtShift", answer: [null, "Смена открыта"],
              title: "Успешно", body: "Смена открыта", whole: true },
            { tag: "x report failed", signal: "xReportClicked", call: "xReport",
              answer: ["Не удалось напечатать X-отчет", "Код ошибки: 5"], title: "Не удалось напечатать X-отчет",
              body: "Код ошибки: 5", whole: true },
            { tag: "mass operation", signal: "massOperationClicked", call: "massOperation", answer: [null, "ignored"],
              title: "Успешно", body: "", whole: true },
            { tag: "remove failed", signal: "removeClicked", call: "remove", answer: ["Ошибка", "<b>занят</b>"],
              title: "Ошибка", body: "<b>занят</b>", whole: false }
        ]
    }

    function test_registerActionsBusyUntilAnswered(data) {
        fakeCore.calls = []
        const page = createTemporaryObject(settingsPageComponent, testCase)
        mouseClick(findChild(page.settingsList, "setting_open_terminal"))
        const section = page.panel.item
        compare(section.objectName, "settingspage.kktwidget")
        section[data.signal]("kkt-1")
        compare(fakeCore.calls, [data.call + ":kkt-1"])
        if (data.whole)
            verify(!page.enabled, "the whole page waits for the register")
        else
            verify(page.enabled && !section.enabled, "only the section waits")
        fakeCore.pending(data.answer[0], data.answer[1])
        verify(page.enabled && section.enabled)
        let dialog = null
        const windowRoot = testCase.overlayItem
        tryVerify(function () { dialog = findChild(windowRoot, "statusCard"); return dialog !== null && dialog.visible }, 5000)
        compare(findChild(dialog, "statusTitle").text, data.title)
        compare(findChild(dialog, "statusBody").text, data.body)
        compare(findChild(dialog, "statusBody").textFormat, Text.PlainText)
        mouseClick(findChild(dialog.parent, "acceptButton"))
        tryVerify(function () { return findChild(windowRoot, "statusCard") === null }, 5000)
    }

    // A register that does not answer: the page waits with a strip that says
    // what is tried and for how long, and "Отмена" gives the wait up (the
    // register's connection attempt with it); the late answer shows nothing.
    function test_registerActionThatDoesNotAnswerCanBeCancelled_data() {
        return [
            { tag: "open shift", signal: "openShiftClicked", call: "openKKtShift", what: "Открытие смены" },
            { tag: "diagnostics", signal: "ofdDiagnosticsClicked", call: "ofdDiagnostics", what: "Диагностика ОФД" }
        ]
    }

    function test_registerActionThatDoesNotAnswerCanBeCancelled(data) {
        fakeCore.calls = []
        const page = createTemporaryObject(settingsPageComponent, testCase)
        mouseClick(findChild(page.settingsList, "setting_open_terminal"))
        const section = page.panel.item
        section[data.signal]("kkt-1", function () {})
        compare(fakeCore.calls, [data.call + ":kkt-1"])
        verify(!page.enabled, "the page waits for the register")
        const strip = findChild(page, "settingspage.actionStrip")
        verify(strip !== null && strip.visible, "the wait is shown")
        const progress = findChild(strip, "settingspage.actionProgress")
        compare(progress.text, data.what + ": 0 с")
        tryCompare(progress, "text", data.what + ": 1 с", 5000)
        const cancel = findChild(strip, "settingspage.cancelAction")
        verify(cancel.visible && cancel.enabled, "\"Отмена\" takes a tap while the page waits")
        insideHorizontally(cancel, strip.contentItem, "\"Отмена\"")
        mouseClick(cancel)
        compare(fakeCore.calls, [data.call + ":kkt-1", "cancelAction:kkt-1"])
        verify(page.enabled, "the page takes input again")
        tryVerify(function () { return !strip.visible }, 5000)
        fakeCore.pending("Нет связи", "ККТ не отвечает")
        wait(50)
        compare(shownStatus(), null, "a given-up action reports nothing")
        compare(page.enabled, true)
    }

    // The status dialog on screen: [title, body], or null when none is shown.
    function shownStatus() {
        const dialog = findChild(testCase.overlayItem, "statusCard")
        return dialog && dialog.visible ? [findChild(dialog, "statusTitle").text, findChild(dialog, "statusBody").text] : null
    }

    function closeStatus() {
        const dialog = findChild(testCase.overlayItem, "statusCard")
        mouseClick(findChild(dialog.parent, "acceptButton"))
        tryVerify(function () { return findChild(testCase.overlayItem, "statusCard") === null }, 5000)
    }

    function test_saveSaysWhatTheCheckFound_data() {
        const rows = []
        for (const section of [{ name: "register", entry: "open_terminal" }, { name: "printer", entry: "open_printer" }]) {
            rows.push({ tag: section.name + " checked", entry: section.entry, check: true,
                        answer: [false, "Тестовая страница напечатана"], popped: true,
                        status: ["Устройство сохранено и проверено", "Тестовая страница напечатана"] })
            rows.push({ tag: section.name + " check failed", entry: section.entry, check: true,
                        answer: [false, "Не удалось напечатать тестовую страницу: нет связи", true], popped: true,
                        status: ["Устройство сохранено, но проверка не прошла", "Не удалось напечатать тестовую страницу: нет связи"] })
            rows.push({ tag: section.name + " without a check", entry: section.entry, check: false, answer: [],
                        popped: true, status: null })
            rows.push({ tag: section.name + " check without a finding", entry: section.entry, check: true, answer: [],
                        popped: true, status: null })
            rows.push({ tag: section.name + " refused", entry: section.entry, check: true,
                        answer: ["Не удалось сохранить", "Имя уже занято"], popped: false,
                        status: ["Не удалось сохранить", "Имя уже занято"] })
        }
        return rows
    }

    function test_saveSaysWhatTheCheckFound(data) {
        fakeCore.calls = []
        const page = createTemporaryObject(settingsPageComponent, testCase)
        mouseClick(findChild(page.settingsList, "setting_" + data.entry))
        const section = page.panel.item
        let popped = false
        section.saveClicked(data.check, function () { popped = true })
        compare(fakeCore.calls, ["save:" + data.check])
        // The form waits for the answer; its back arrow and "Отмена" do not.
        const form = section.formPage
        verify(!form.formView.enabled, "the form waits for the answer")
        verify(form.saving)
        verify(findChild(form, "deviceSettings.cancelSave").enabled)
        verify(findChild(form, "deviceSettings.back").enabled)
        fakeCore.pending.apply(null, data.answer)
        verify(form.formView.enabled)
        verify(!form.saving)
        compare(popped, data.popped)
        if (data.status === null) {
            wait(0)
            compare(shownStatus(), null)
            return
        }
        tryVerify(function () { return shownStatus() !== null }, 5000)
        compare(JSON.stringify(shownStatus()), JSON.stringify(data.status))
        closeStatus()
    }

    // A save whose device does not answer: the form says what is tried and
    // for how long; "Отмена" gives the form back at once, and the answer that
    // comes later shows nothing.
    function test_aSaveThatDoesNotAnswerCanBeCancelled() {
        fakeCore.calls = []
        const page = createTemporaryObject(settingsPageComponent, testCase)
        mouseClick(findChild(page.settingsList, "setting_open_terminal"))
        const section = page.panel.item
        let popped = false
        const form = section.formPage
        section.stack.push(form)
        tryCompare(form, "visible", true, 5000)
        section.saveClicked(true, function () { popped = true })
        const progress = findChild(form, "deviceSettings.progress")
        verify(progress.visible)
        verify(progress.text.indexOf("Проверка") === 0, progress.text)
        tryVerify(function () { return form.elapsed >= 1 }, 5000)
        verify(progress.text.indexOf(": 1 с") > 0 || progress.text.indexOf(" с") > 0, progress.text)
        mouseClick(findChild(form, "deviceSettings.cancelSave"))
        verify(!form.saving)
        verify(form.formView.enabled)
        verify(!progress.visible)
        fakeCore.pending.apply(null, [false, "Не удалось подключиться", true])
        wait(0)
        compare(popped, false, "the answer of an abandoned save moves nothing")
        compare(shownStatus(), null)
    }

    // A closed file picker is no error: nothing is shown.
    function test_cancelledFilePickerShowsNothing() {
        fakeCore.calls = []
        const page = createTemporaryObject(settingsPageComponent, testCase)
        mouseClick(findChild(page.settingsList, "setting_open_terminal"))
        page.panel.item.massOperationClicked("kkt-1")
        fakeCore.pending(false, "", true)
        verify(page.enabled)
        wait(0)
        compare(shownStatus(), null)
    }

    // A repetition the service refuses shows why.
    function test_refusedRepeatShowsTheReason() {
        const page = createTemporaryObject(settingsPageComponent, testCase)
        mouseClick(findChild(page.settingsList, "setting_open_terminal"))
        page.panel.item.repeatTaskClicked("t-1")
        fakeCore.pending("Не удалось повторить задачу", "Задача уже выполнена, повторная отправка создала бы второй документ")
        tryVerify(function () { return shownStatus() !== null }, 5000)
        compare(JSON.stringify(shownStatus()),
                JSON.stringify(["Не удалось повторить задачу", "Задача уже выполнена, повторная отправка создала бы второй документ"]))
        closeStatus()
    }

    function test_repeatTaskGoesThroughItsFlow() {
        fakeCore.calls = []
        const page = createTemporaryObject(settingsPageComponent, testCase)
        mouseClick(findChild(page.settingsList, "setting_open_terminal"))
        const section = page.panel.item
        const updates = tasksModel.updateCount
        section.repeatTaskClicked("t-1")
        compare(fakeCore.calls, ["repeat_kkt_task:{\"uuid\":\"t-1\"}"])
        fakeCore.pending()
        compare(tasksModel.updateCount, updates + 1)
        section.taskManagerClicked()
        compare(tasksModel.updateCount, updates + 2)
    }

    // ---- the service menu ----------------------------------------------------------------

    function typeCode(menu, code) {
        for (const digit of code)
            mouseClick(findChild(menu.contentItem, "digitKey" + digit))
    }

    function test_serviceMenuCode_data() {
        return [
            { tag: "wrong", code: "1357", page: 0, error: "Неправильный пароль" },
            { tag: "right", code: "2468", page: 1, error: "" }
        ]
    }

    function test_serviceMenuCode(data) {
        const menu = createTemporaryObject(secretMenuComponent, testCase)
        menu.open()
        tryCompare(menu, "opened", true, 5000)
        typeCode(menu, data.code.substring(0, 3))
        mouseClick(findChild(menu.contentItem, "deleteKey"))
        compare(menu.codeInput.password, data.code.substring(0, 2))
        typeCode(menu, data.code.substring(2))
        compare(menu.pages.currentIndex, data.page)
        compare(menu.errorText, data.error)
        compare(menu.codeInput.password, data.page === 0 ? "" : data.code)
        verify(!findChild(menu.contentItem, "commaKey").visible)
        if (data.page === 0) {
            mouseClick(findChild(menu.contentItem, "digitKey1"))
            compare(menu.errorText, "")
        }
    }

    function test_serviceMenuCollectsTouchedSettings() {
        const menu = createTemporaryObject(secretMenuComponent, testCase,
                                           { useHttps: true, ignoreSslErros: false, lvlPushLog: 3, visibleRemoveDB: false })
        const saves = createTemporaryObject(spyComponent, testCase, { target: menu, signalName: "saveClicked" })
        menu.open()
        tryCompare(menu, "opened", true, 5000)
        typeCode(menu, "2468")
        compare(menu.pages.currentIndex, 1)
        verify(!findChild(menu.contentItem, "secretMenu.removeDb").visible)
        // The settings page is laid out: the buttons sit at its bottom.
        const apply = findChild(menu.contentItem, "secretMenu.apply")
        tryVerify(function () { return apply.mapToItem(menu.contentItem, 0, 0).y > menu.height / 2 }, 5000)
        mouseClick(findChild(menu.contentItem, "secretMenu.apply"))
        compare(JSON.stringify(saves.signalArguments[0][0]), "{}")
        const https = findChild(menu.contentItem, "secretMenu.https")
        mouseClick(https)
        mouseClick(https)
        mouseClick(findChild(menu.contentItem, "secretMenu.ignoreSsl"))
        findChild(menu.contentItem, "secretMenu.logLevel").activated(1)
        mouseClick(findChild(menu.contentItem, "secretMenu.apply"))
        compare(saves.signalArguments[1][0].useHttps, true)
        compare(saves.signalArguments[1][0].ignoreSslError, true)
        compare(saves.signalArguments[1][0].lvlPushLog, 1)
        // Closing forgets the code, the error and the collected changes.
        menu.close()
        tryCompare(menu, "opened", false, 5000)
        compare(menu.pages.currentIndex, 0)
        compare(menu.codeInput.password, "")
        compare(JSON.stringify(menu.changedValue), "{}")
    }
}
