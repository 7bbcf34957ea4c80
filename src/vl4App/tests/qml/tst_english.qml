import QtQuick
import QtQuick.Templates as T
import QtTest
import VlTest
import vl4App

// In English the settings screens speak one language: every text on the
// settings list, the register and printer sections, the register form, the
// local-sync panel and the answers of the device actions is English (the
// venue's own data, here in Latin letters, aside).
TestCase {
    id: testCase
    name: "English"
    width: 1280
    height: 800
    visible: true
    when: windowShown

    readonly property Item overlayItem: T.Overlay.overlay

    TestListModel {
        id: kktModel
        roles: ["uuid", "name", "type", "isConnected", "isBusy", "legalEntityName", "userName", "deviceModel",
            "modelCode", "serialNumber", "configurationVersion", "ffdVersion", "firmwareVersion", "receiptLineLength",
            "receiptLineLengthPix", "deviceDateTime", "fnNumber", "fnFfdVersion", "fnModel",
            "fnContainsKeysUpdaterServerUri", "fnLivePhase", "fnNumberOfRegistrations", "fnRegistrationsRemaining",
            "fnValidityDate", "fnVersion", "fnCriticalError", "fnMemoryOverflow", "fnNeedReplacement", "fnOfdTimeout",
            "fnResourceExhausted", "fnStateDescription", "shiftStateName", "taskQueueCount", "registrationNumber",
            "ofdName", "lastSuccessConnectionAt", "notSentCount", "networkError", "ofdError", "fnError",
            "isTestRegister", "checkReceipts", "checkCount"]
    }
    TestListModel {
        id: tasksModel
        roles: ["uuid", "kktUuid", "kktName", "taskName", "jsonTask", "jsonAnswer", "isCompleted", "isQueued", "errorCode",
                "errorMessage", "completedAt", "createdBy", "createdAt", "updatedAt", "checkedBy",
                "outcomeUnknown", "receiptRecorded"]
    }
    TestListModel { id: printerModel; roles: ["uuid", "name", "type", "jsonData", "actions", "info"] }
    TestListModel {
        id: formModel
        roles: ["name", "value", "additionalData", "dataType", "options", "level", "isTitle", "isRequired",
                "comment", "errorText", "isLoading", "onlyVariants", "widgetType"]
        property int minUsefulLevel: 1
    }
    TestListModel { id: devicesModel; roles: ["name", "uuid", "type", "isMaster", "lastHeartbeat", "online"] }

    QtObject {
        id: fakeCore
        property var pending: null
        property QtObject settingspage: QtObject {
            property var themeModel: [{ "name": "Light", "action": "light" }, { "name": "Dark", "action": "dark" }]
            property var langModel: [{ "name": "Russian", "action": "ru_RU" }, { "name": "English", "action": "en_US" }]
            property var currentLang: ({ "name": "English", "action": "en_US" })
        }
        property QtObject kktService: QtObject {
            property var factory: kktModel
            property var settings: formModel
            property var kktTaskModel: tasksModel
            function save(needCheck, cb) { fakeCore.pending = cb }
            function add() {}
        }
        property QtObject printService: QtObject {
            property var factory: printerModel
            property var settings: formModel
            function add() {}
        }
        property QtObject localSyncDBService: QtObject {
            property var deviceModel: devicesModel
        }
        function dispatch(name, args, cb) { pending = cb }
    }

    TestListModel {
        id: itemsModel
        roles: ["uuidRole", "createdAtRole", "orderCreatedAtRole", "commentRole", "menuNameRole",
                "menuImageRole", "menuIconRole", "orderNumberRole", "tableNameRole", "hallNameRole",
                "userFirstNameRole", "userLastNameRole", "quantityRole", "statusRole", "isHasRecipeRole",
                "recipeChangeModelRole", "measurementRole", "receiptUuidRole", "menuIdRole", "isItemDeletedRole"]
        property bool isLoading: false
    }

    QtObject {
        id: kitchenCore
        property QtObject receiptitemspage: QtObject {
            property var receiptItemsViewModel: itemsModel
            function enabled() {}
            function disabled() {}
        }
        function dispatch(name, args, callback) { callback() }
    }

    Component {
        id: receiptItemsComponent
        ReceiptItemsPage { width: 1280; height: 800; core: kitchenCore; isGeneralShiftOpened: true }
    }

    Component {
        id: searchRowComponent
        DeviceSearchDelegate { width: 652; connectionType: "ip"; ip: "127.0.0.1"; port: 9100; mac: "" }
    }

    Component {
        id: signalSpyComponent
        SignalSpy {}
    }

    Component {
        id: pageComponent
        SettingsPage { width: 1280; height: 800; core: fakeCore }
    }

    function initTestCase() {
        verify(testLanguage.setEnglish(true), "the English translation does not load")
    }

    function cleanupTestCase() {
        testLanguage.setEnglish(false)
    }

    // The visible texts under `root` that hold a Cyrillic letter.
    function russianTexts(root) {
        const found = []
        const visit = function (item) {
            if (!item || !item.visible)
                return
            if (item.text !== undefined && typeof item.text === "string" && /[А-Яа-яЁё]/.test(item.text)
                    && item.width > 0 && item.opacity > 0)
                found.push(item.text)
            for (let i = 0; i < item.children.length; ++i)
                visit(item.children[i])
        }
        visit(root)
        return found
    }

    function verifyEnglish(root, where) {
        waitForRendering(root)
        const russian = russianTexts(root)
        verify(russian.length === 0, where + " shows Russian: " + JSON.stringify(russian))
    }

    // The titles of a device form's rows (the values are the tree's data).
    function verifyRowTitlesEnglish(form, where) {
        const rows = findChild(form, "deviceSettings.rows")
        verify(rows !== null && rows.count > 0, where + " has no rows")
        let russian = []
        for (let i = 0; i < rows.count; ++i)
            russian = russian.concat(russianTexts(rows.itemAt(i).titleLabel))
        verify(russian.length === 0, where + "'s row titles show Russian: " + JSON.stringify(russian))
    }

    // A row of the fake settings model: a text item unless `fields` says otherwise.
    function formRow(fields) {
        return Object.assign({ name: "", value: "", additionalData: 0, dataType: "QString", options: [], level: 0,
                               isTitle: false, isRequired: false, comment: "", errorText: "", isLoading: false,
                               onlyVariants: false, widgetType: "" }, fields)
    }

    // The settings page with the device form of a section opened by its
    // "add" button, with `rows` as the form's items; the form's repeater.
    function openNewForm(entry, add, formName, rows) {
        kktModel.reset([])
        printerModel.reset([])
        formModel.reset(rows.map(formRow))
        const page = createTemporaryObject(pageComponent, testCase)
        const section = openSection(page, entry)
        mouseClick(findChild(section, add))
        const form = findChild(section, formName)
        tryVerify(function () { return form.visible && !section.stack.busy }, 5000)
        return findChild(form, "deviceSettings.rows")
    }

    function openSection(page, entry) {
        mouseClick(findChild(page.settingsList, "setting_" + entry))
        tryVerify(function () { return page.panel.item !== null }, 5000)
        return page.panel.item
    }

    // The file pickers of the register screens (the mass operation's and a
    // form row's) have their title and file types in the screen's language.
    function test_filePickersFollowTheLanguage_data() {
        return [
            { tag: "mass operation title", context: "Kkt::Service", source: "Выберите файл", english: "Choose a file" },
            { tag: "mass operation types", context: "Kkt::Service",
              source: "JSON файлы (*.json);;TXT файлы (*.txt);;Все файлы (*)",
              english: "JSON files (*.json);;TXT files (*.txt);;All files (*)" },
            { tag: "form row title", context: "DeviceSettingsDelegate", source: "Выберите файл", english: "Choose a file" }
        ]
    }

    function test_filePickersFollowTheLanguage(data) {
        compare(qsTranslate(data.context, data.source), data.english)
    }

    // The cards of a register and a printer, opened, and the task manager's
    // head, in English (names and numbers are the venue's data).
    function test_deviceCardsSpeakEnglish() {
        const register = {}
        for (const role of kktModel.roles)
            register[role] = ""
        Object.assign(register, { "uuid": "kkt-1", "name": "Till 1", "type": "orbek", "isConnected": true, "isBusy": false,
                                  "modelCode": 1, "receiptLineLength": 48, "receiptLineLengthPix": 576, "deviceDateTime": 0,
                                  "fnContainsKeysUpdaterServerUri": false, "fnNumberOfRegistrations": 2,
                                  "fnRegistrationsRemaining": 28, "fnValidityDate": 0, "fnCriticalError": false,
                                  "fnMemoryOverflow": false, "fnNeedReplacement": false, "fnOfdTimeout": false,
                                  "fnResourceExhausted": false, "shiftStateName": "opened", "taskQueueCount": 0,
                                  "lastSuccessConnectionAt": 0, "notSentCount": 0, "legalEntityName": "Velmora LLC",
                                  "userName": "Anna", "deviceModel": "M-01", "ofdName": "Taxcom",
                                  "isTestRegister": false, "checkCount": 0 })
        kktModel.reset([register])
        printerModel.reset([{ "uuid": "p-1", "name": "Kitchen", "type": "pos", "jsonData": "{}", "actions": ["cashdrawer"],
                              "info": "" }])
        const task = function (values) {
            const row = { "uuid": "t-1", "kktUuid": "kkt-1", "kktName": "Kitchen", "taskName": "CashIn",
                          "jsonTask": "{\"sum\":100}", "jsonAnswer": "{}", "isCompleted": false, "isQueued": false,
                          "errorCode": 0, "errorMessage": "", "completedAt": 0, "createdBy": 1,
                          "createdAt": 1700000000, "updatedAt": 1700000000 }
            for (const key in values)
                row[key] = values[key]
            return row
        }
        tasksModel.reset([task({ uuid: "q-1", isQueued: true, errorCode: -14 }),
                          task({ uuid: "t-2", taskName: "Sell", isCompleted: true }),
                          task({ uuid: "t-3", taskName: "OpenShift" }),
                          task({ uuid: "t-4", taskName: "Sell", errorCode: -15 })])
        const page = createTemporaryObject(pageComponent, testCase)

        const registers = openSection(page, "open_terminal")
        const card = findChild(registers, "kktCard_0")
        verify(card !== null)
        card.isFullShow = true
        verifyEnglish(card, "the register card")
        mouseClick(findChild(registers, "settingspage.button_tasks"))
        const tasks = findChild(registers, "kktwidget.tasks")
        tryVerify(function () { return tasks.visible && !registers.stack.busy }, 5000)
        verifyEnglish(tasks, "the task manager")
        mouseClick(findChild(findChild(tasks, "taskRow_0"), "cancelButton"))
        tryVerify(function () { return tasks.cancelDialog.opened }, 5000)
        const accept = findChild(findChild(tasks.cancelDialog.contentItem, "cancelFooter"), "acceptButton")
        mouseClick(accept)
        verifyEnglish(tasks.cancelDialog.contentItem, "the dialog that asks why a task is cancelled")
        mouseClick(findChild(findChild(tasks.cancelDialog.contentItem, "cancelFooter"), "rejectButton"))
        tryVerify(function () { return !tasks.cancelDialog.opened }, 5000)
        mouseClick(findChild(findChild(tasks, "taskRow_3"), "checkButton"))
        tryVerify(function () { return tasks.checkDialog.opened }, 5000)
        mouseClick(findChild(findChild(tasks.checkDialog.contentItem, "checkFooter"), "acceptButton"))
        verifyEnglish(tasks.checkDialog.contentItem, "the dialog that asks what the register shows")
        mouseClick(findChild(findChild(tasks.checkDialog.contentItem, "checkFooter"), "rejectButton"))
        tryVerify(function () { return !tasks.checkDialog.opened }, 5000)

        const printers = openSection(page, "open_printer")
        verifyEnglish(findChild(printers, "printerCard_0"), "the printer card")
        verifyEnglish(openSection(page, "open_search"), "the device search")
    }

    // The cook's dish cards: the table, the button and the cancel mark in
    // English; the empty page says so in English.
    function test_dishCardsSpeakEnglish() {
        const rows = []
        for (const [i, status, deleted] of [[0, "pending", false], [1, "preparing", false], [2, "pending", true]]) {
            rows.push({ "uuidRole": "u" + i, "createdAtRole": Math.floor(Date.now() / 1000) - 60,
                        "orderCreatedAtRole": Math.floor(Date.now() / 1000) - 120, "commentRole": "No nuts",
                        "menuNameRole": "Borscht", "menuImageRole": "", "menuIconRole": "", "orderNumberRole": 19,
                        "tableNameRole": "12", "hallNameRole": "Main hall", "userFirstNameRole": "Anna",
                        "userLastNameRole": "Smith", "quantityRole": 1, "statusRole": status, "isHasRecipeRole": false,
                        "recipeChangeModelRole": null, "measurementRole": "pc", "receiptUuidRole": "r", "menuIdRole": 1,
                        "isItemDeletedRole": deleted })
        }
        itemsModel.reset(rows)
        const page = createTemporaryObject(receiptItemsComponent, testCase)
        page.grid.forceLayout()
        for (let i = 0; i < 3; ++i)
            verifyEnglish(page.grid.itemAtIndex(i).card, "dish card " + i)
        compare(findChild(page.grid.itemAtIndex(0).card, "headerTable").text, "table 12")
        itemsModel.reset([])
        verifyEnglish(findChild(page, "emptyPageNote"), "the empty dish page")
    }

    function test_settingsScreensSpeakEnglish() {
        kktModel.reset([])
        printerModel.reset([])
        devicesModel.reset([
            { "name": "Bar 1", "uuid": "kt-1", "type": "terminal", "isMaster": true,
              "lastHeartbeat": Math.floor(Date.now() / 1000), "online": true },
            { "name": "Hall", "uuid": "kt-2", "type": "kitchen", "isMaster": false,
              "lastHeartbeat": Math.floor(Date.now() / 1000), "online": true }
        ])
        formModel.reset([
            { name: "Name", value: "Till 1", additionalData: "", dataType: "QString", options: [], level: 0,
              isTitle: false, isRequired: true, comment: "", errorText: "", isLoading: false, onlyVariants: false, widgetType: "" },
            { name: "Юридическое лицо", value: "", additionalData: 0, dataType: "QString", options: [], level: 0,
              isTitle: false, isRequired: true, comment: "", errorText: "", isLoading: false, onlyVariants: true, widgetType: "" }
        ])
        const page = createTemporaryObject(pageComponent, testCase)
        verifyEnglish(page.settingsList, "the settings list")

        const registers = openSection(page, "open_terminal")
        verifyEnglish(registers, "the register list")
        mouseClick(findChild(registers, "settingspage.button_add"))
        const form = findChild(registers, "kktwidget.form")
        tryVerify(function () { return form.visible && !registers.stack.busy }, 5000)
        // The form's own texts; the row titles are the register family's.
        for (const part of ["deviceSettings.title", "deviceSettings.tabs", "settingspage.button_save_check",
                            "settingspage.button_save", "emptyChoiceNote"])
            verifyEnglish(findChild(form, part), "the register form's " + part)
        verifyRowTitlesEnglish(form, "the register form")

        // The answer of a save with a check.
        registers.saveClicked(true, function () {})
        fakeCore.pending(false, "The register answers: its test document is printed")
        let dialog = null
        tryVerify(function () { dialog = findChild(testCase.overlayItem, "statusCard"); return dialog !== null && dialog.visible }, 5000)
        verifyEnglish(dialog, "the save's answer")
        mouseClick(findChild(dialog.parent, "acceptButton"))
        tryVerify(function () { return findChild(testCase.overlayItem, "statusCard") === null }, 5000)

        verifyEnglish(openSection(page, "open_printer"), "the printer list")
        verifyEnglish(openSection(page, "open_mqtt"), "the local-sync panel")
    }

    // The rows of the register and printer forms carry the trees' Russian
    // titles, which stay keys; the form shows them in English.
    function test_formRowTitlesSpeakEnglish_data() {
        return [
            { tag: "register", entry: "open_terminal", add: "settingspage.button_add", form: "kktwidget.form",
              rows: [["Название", "Name"], ["Юридическое лицо", "Legal entity"], ["Пользователь", "User"],
                     ["Тип", "Type"], ["Интерфейс", "Interface", 1], ["IP адрес", "IP address", 2],
                     ["IP порт", "Port", 2], ["Постоянное подключение", "Permanent connection", 2],
                     ["Дополнительные настройки", "Advanced settings", 1, true], ["Часовая зона", "Time zone", 1],
                     ["Денежный ящик", "Cash drawer"]] },
            { tag: "printer", entry: "open_printer", add: "printers.button_add", form: "printerwidget.form",
              rows: [["Название", "Name"], ["Тип", "Type"], ["Ширина ленты в пикселях", "Paper width in pixels", 2],
                     ["Тип ленты", "Paper type", 1], ["Высота этикетки", "Label height", 2],
                     ["Типы отчетов", "Report types", 0, true], ["Цех", "Department"],
                     ["Чек ЕГАИС", "EGAIS receipt"]] }
        ]
    }

    function test_formRowTitlesSpeakEnglish(data) {
        const rows = openNewForm(data.entry, data.add, data.form, data.rows.map(function (row) {
            return { name: row[0], dataType: row[3] ? "" : "QString", level: row[2] || 0, isTitle: row[3] === true,
                     isRequired: !row[3] }
        }))
        verifyRowTitlesEnglish(rows.parent, "the " + data.tag + " form")
        compare(rows.count, data.rows.length)
        for (let i = 0; i < data.rows.length; ++i) {
            const row = rows.itemAt(i)
            compare(row.titleLabel.text, data.rows[i][1] + (data.rows[i][3] ? "" : "*"), data.rows[i][0])
            // The Russian title stays the row's key.
            compare(row.title, data.rows[i][0])
        }
        if (data.tag === "register")
            compare(rows.itemAt(1).editorKind, "emptychoice", "the legal entity is still chosen from a list")
    }

    // The choices of the forms' lists are the trees' Russian option titles,
    // which stay what is chosen and stored; the form shows them in English,
    // except the venue's own names (its legal entities), and the driver
    // version's group title with its number.
    function test_formChoicesSpeakEnglish_data() {
        return [
            { tag: "register", entry: "open_terminal", add: "settingspage.button_add", form: "kktwidget.form",
              rows: [{ name: "Версия драйвера 10.9.4", title: true, english: "Driver version 10.9.4" },
                     { name: "Версия драйвера не подключена", title: true, english: "Driver version not connected" },
                     { name: "Юридическое лицо", options: ["Авто", "ООО Ромашка"], shown: ["Авто", "ООО Ромашка"] },
                     { name: "Тип", options: ["Орбек", "Кассатка", "RR Electro", "Mitsu"],
                       shown: ["Orbek", "Kassatka", "RR Electro", "Mitsu"] },
                     { name: "Модель", options: ["Авто", "Орбек-01Ф"], shown: ["Auto", "Орбек-01Ф"] },
                     { name: "Канал для обмена с ОФД",
                       options: ["Не активировать обмен с ОФД средствами драйвера", "Авто"],
                       shown: ["Do not exchange with the operator through the driver", "Auto"] },
                     { name: "Тихая перезагрузка", options: ["Не перезагружать", "После закрытия смены", "До открытия смены"],
                       shown: ["Do not restart", "After the shift is closed", "Before the shift is opened"] },
                     { name: "Объединять позиции в ПФ чека", options: ["Не объединять", "Объединять", "Объединять только КМ"],
                       shown: ["Do not merge", "Merge", "Merge marked items only"] },
                     { name: "Часовая зона", options: ["Часовая зона устройства", "Часовая зона UTC+2", "Часовая зона UTC+12"],
                       shown: ["The register's time zone", "UTC+2 time zone", "UTC+12 time zone"] }] },
            { tag: "printer", entry: "open_printer", add: "printers.button_add", form: "printerwidget.form",
              rows: [{ name: "Тип", options: ["ESC/POS", "Системный принтер", "ККТ принтер", "ZPL"],
                       shown: ["ESC/POS", "System printer", "Register's printer", "ZPL"] },
                     { name: "Тип печати", options: ["Картинкой", "Текстом"], shown: ["As an image", "As text"] },
                     { name: "Тип ленты", options: ["Фиксированная длина", "Непрерывная лента"],
                       shown: ["Fixed length", "Continuous paper"] }] }
        ]
    }

    function test_formChoicesSpeakEnglish(data) {
        const rows = openNewForm(data.entry, data.add, data.form, data.rows.map(function (row) {
            return { name: row.name, value: row.options ? row.options[row.options.length - 1] : "",
                     dataType: row.title ? "" : "QString", options: row.options || [], isTitle: row.title === true }
        }))
        compare(rows.count, data.rows.length)
        for (let i = 0; i < data.rows.length; ++i) {
            const row = rows.itemAt(i)
            const expected = data.rows[i]
            if (expected.title) {
                compare(row.titleLabel.text, expected.english, expected.name)
                continue
            }
            compare(row.editorKind, "combobox", expected.name)
            const combo = findChild(row, "comboEditor")
            const last = expected.options.length - 1
            // The chosen value is shown in English, and stays the Russian title.
            compare(combo.contentItem.text, expected.shown[last], expected.name)
            compare(combo.currentIndex, last, expected.name)
            // The open list shows every choice in English.
            combo.popup.open()
            const list = findChild(combo.popup.contentItem, "comboList")
            tryVerify(function () { return list.count === expected.options.length }, 5000, expected.name)
            for (let k = 0; k < expected.options.length; ++k) {
                list.positionViewAtIndex(k, ListView.Contain)
                list.forceLayout()
                let entry = null
                tryVerify(function () { entry = list.itemAtIndex(k); return entry !== null }, 5000,
                          expected.name + " choice " + k)
                compare(entry.text, expected.shown[k], expected.name)
            }
            combo.popup.close()
            // Choosing reports the tree's own title.
            const spy = createTemporaryObject(signalSpyComponent, testCase, { target: row, signalName: "bodyInputed" })
            combo.activated(0)
            compare(spy.count, 1, expected.name)
            compare(spy.signalArguments[0][0], expected.options[0], expected.name)
        }
    }

    // The device search names the kinds its settings give in Russian; a kind
    // of their own is shown as it is named there.
    function test_deviceSearchKindsSpeakEnglish_data() {
        return [
            { tag: "printer", type: "Принтер", shown: "Printer" },
            { tag: "register", type: "Ккт", shown: "Register" },
            { tag: "card terminal", type: "Эквайринг", shown: "Card terminal" },
            { tag: "scales", type: "Весы", shown: "Scales" },
            { tag: "a kind of the settings' own", type: "Kitchen display", shown: "Kitchen display" }
        ]
    }

    function test_deviceSearchKindsSpeakEnglish(data) {
        const row = createTemporaryObject(searchRowComponent, testCase, { type: data.type })
        compare(findChild(row, "kindText").text, data.shown)
    }

    // The trees' hints are Russian; the form shows them in English.
    function test_formHintsSpeakEnglish() {
        const rows = openNewForm("open_terminal", "settingspage.button_add", "kktwidget.form", [
            { name: "Адрес кассы", isRequired: true,
              comment: "Адрес с http:// — соединение с кассой не шифруется; для шифрования укажите https:// и сертификат клиента" },
            { name: "Модель", value: "Авто", additionalData: 500, options: ["Авто"],
              comment: "Указывать не обязательно, определяется автоматически" }
        ])
        compare(rows.count, 2)
        compare(findChild(rows.itemAt(0), "commentLabel").text,
                "With an http:// address the connection to the register is not encrypted; for encryption give an https:// address and a client certificate")
        compare(findChild(rows.itemAt(1), "commentLabel").text, "Optional: found out automatically")
    }
}
