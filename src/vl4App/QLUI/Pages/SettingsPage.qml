import QtQuick
import QtQuick.Controls.Basic
import vl4App

// The settings screen: the sectioned list of entries on the left and the
// panel of the chosen entry on the right. Theme and language are switched
// through the settings page object.
IPage {
    id: root

    // The application core (context property "appCore"); tests hand in a
    // stand-in with the same members.
    property var core: typeof appCore !== "undefined" ? appCore : null
    readonly property var pageObject: core ? core.settingspage : null
    readonly property var kktService: core ? core.kktService : null
    readonly property var printService: core ? core.printService : null

    property string headerTitle: qsTr("Настройки")
    // The action whose panel is shown, and the one shown before it.
    property string currentAction: ""
    property string previousAction: ""
    readonly property alias panel: _panelLoader
    readonly property alias settingsList: _settingsList

    signal backClicked()

    // The panel of an entry; null for an entry without a panel.
    function panelFor(action) {
        switch (action) {
        case "open_theme":
            return _themePanel
        case "open_language":
            return _languagePanel
        case "open_terminal":
            return _kktPanel
        case "open_printer":
            return _printerPanel
        case "open_search":
            return _searchPanel
        case "open_mqtt":
            return _devicesPanel
        default:
            return null
        }
    }

    function openPanel(action) {
        if (action === currentAction)
            return
        // A running device search ends with its panel.
        if (currentAction === "open_search" && pageObject && typeof pageObject.stopDeviceSearch === "function")
            pageObject.stopDeviceSearch()
        previousAction = currentAction
        currentAction = action
        _panelLoader.sourceComponent = panelFor(action)
    }

    function showError(title, text) {
        return Utils.showErrorDialog(root, title, text)
    }

    function showSuccess(title, text) {
        return Utils.showSuccessDialog(root, title, text)
    }

    function textOf(value) {
        return value === undefined || value === null ? "" : String(value)
    }

    // What a register action under way is called on its progress strip.
    function actionName(call) {
        switch (call) {
        case "openKKtShift":
            return qsTr("Открытие смены")
        case "closeKktShift":
            return qsTr("Закрытие смены")
        case "xReport":
            return qsTr("X-отчет")
        case "massOperation":
            return qsTr("Массовые операции")
        case "syncDateTime":
            return qsTr("Синхронизация времени")
        case "ofdDiagnostics":
            return qsTr("Диагностика ОФД")
        default:
            return call
        }
    }

    // Which register action the page waits for; one given up ("Отмена" on
    // its strip) is not waited for: its answer, when it comes, shows nothing.
    property int _actionNumber: 0

    // Starts waiting for a register action: the whole page refuses input,
    // the strip over it says what is tried and for how long and offers
    // "Отмена". Returns the number the answer must carry to be shown.
    function beginAction(call, uuid) {
        root.enabled = false
        _actionStrip.begin(root.actionName(call), uuid)
        return ++root._actionNumber
    }

    // The answer of action `number` came: false when it was given up.
    function endAction(number) {
        if (number !== root._actionNumber)
            return false
        root.enabled = true
        _actionStrip.close()
        return true
    }

    function abandonAction() {
        const uuid = _actionStrip.uuid
        root._actionNumber += 1
        root.enabled = true
        _actionStrip.close()
        if (kktService && typeof kktService.cancelAction === "function")
            kktService.cancelAction(uuid)
    }

    // Runs a register action with the whole page refusing input until the
    // service answers; success shows "Успешно" with the answer's text.
    function runPageAction(call, uuid, withBody) {
        if (!kktService)
            return
        const number = root.beginAction(call, uuid)
        kktService[call](uuid, function (err, description, cancelled) {
            if (!root.endAction(number))
                return
            // The user closed the file picker: nothing to report.
            if (cancelled === true)
                return
            if (err)
                root.showError(textOf(err), textOf(description))
            else
                root.showSuccess(qsTr("Успешно"), withBody ? textOf(description) : "")
        })
    }

    // Saves the device of a section's form; the section refuses input until
    // the service answers. Saved with a check, the answer says what the
    // check found; a device that fails its check is stored all the same.
    // Which save the page waits for; a save abandoned ("Отмена", the back
    // arrow) is not waited for: its answer, when it comes, shows nothing,
    // and a service that can end its check ends it.
    property int _saveNumber: 0

    function abandonSave(panel, service) {
        root._saveNumber += 1
        panel.endSave()
        if (service && typeof service.cancelCheck === "function")
            service.cancelCheck()
    }

    function saveDevice(panel, service, needCheck, next) {
        if (!service)
            return
        const number = ++root._saveNumber
        const settings = service.settings
        panel.beginSave(needCheck, settings && typeof settings.addressText === "function" ? settings.addressText() : "")
        service.save(needCheck, function (err, body, checkFailed) {
            if (number !== root._saveNumber)
                return
            panel.endSave()
            if (err) {
                root.showError(textOf(err), textOf(body))
                return
            }
            if (typeof next === "function")
                next()
            // Only what the service says it found is reported.
            if (!needCheck || textOf(body) === "")
                return
            if (checkFailed)
                root.showError(qsTr("Устройство сохранено, но проверка не прошла"), textOf(body))
            else
                root.showSuccess(qsTr("Устройство сохранено и проверено"), textOf(body))
        })
    }

    // Runs an edit, save or remove with the section refusing input.
    function runPanelAction(panel, call, argument, next) {
        if (!kktService)
            return
        panel.enabled = false
        kktService[call](argument, function (err, body) {
            panel.enabled = true
            if (err)
                root.showError(textOf(err), textOf(body))
            else if (typeof next === "function")
                next()
        })
    }

    isScrollPageVisible: false
    backSpaceToClosePressed: function () {
        root.backClicked()
    }
    modelPopup: [
        {
            "type": "kitchen",
            "icon": Theme.isDark ? "qrc:/icons/chef-white.svg" : "qrc:/icons/chef-gray.svg",
            "text": qsTr("Экран повара")
        },
        {
            "type": "support",
            "icon": Theme.isDark ? "qrc:/icons/support-white.svg" : "qrc:/icons/support-gray.svg",
            "text": qsTr("Техническая поддержка")
        }
    ]

    SettingsWidget {
        id: _settingsList
        objectName: "settingsList"
        x: DpiSettings.scaling(8)
        y: DpiSettings.scaling(88)
        width: DpiSettings.scaling(356)
        height: Math.max(0, root.height - DpiSettings.scaling(88) - DpiSettings.scaling(8))
        // The receipts waiting for a person's check on the registers.
        counts: ({ "open_terminal": root.kktService && root.kktService.factory
                                    && root.kktService.factory.checkCount > 0 ? root.kktService.factory.checkCount : 0 })
        onClicked: function (action) {
            root.openPanel(action)
        }
    }

    Loader {
        id: _panelLoader
        objectName: "settingsPanel"
        x: DpiSettings.scaling(372)
        y: DpiSettings.scaling(88)
        width: Math.max(0, root.width - DpiSettings.scaling(372) - DpiSettings.scaling(8))
        height: Math.max(0, root.height - DpiSettings.scaling(88) - DpiSettings.scaling(8))
    }

    // The progress of a register action the page waits for, over the
    // page (which refuses input meanwhile), at the bottom of the panel: what
    // is tried, for how long, and "Отмена".
    Popup {
        id: _actionStrip
        objectName: "settingspage.actionStrip"

        property string what: ""
        property string uuid: ""
        property int elapsed: 0

        function begin(name, registerUuid) {
            what = name
            uuid = registerUuid === undefined || registerUuid === null ? "" : String(registerUuid)
            elapsed = 0
            open()
        }

        parent: _panelLoader
        x: 0
        y: Math.max(0, _panelLoader.height - height)
        width: _panelLoader.width
        height: DpiSettings.scaling(104)
        padding: 0
        modal: false
        closePolicy: Popup.NoAutoClose
        enter: null
        exit: null
        background: Rectangle {
            radius: DpiSettings.scaling(12)
            color: Theme.colorBackgroundBasic
        }

        Timer {
            interval: 1000
            repeat: true
            running: _actionStrip.opened
            onTriggered: _actionStrip.elapsed += 1
        }

        contentItem: Item {
            Text {
                objectName: "settingspage.actionProgress"
                anchors.left: parent.left
                anchors.leftMargin: DpiSettings.scaling(20)
                anchors.verticalCenter: parent.verticalCenter
                width: Math.max(0, _actionCancel.x - DpiSettings.scaling(40))
                text: qsTr("%1: %2 с").arg(_actionStrip.what).arg(_actionStrip.elapsed)
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: DpiSettings.scaling(16)
                color: Theme.colorTextPrimary
            }
            TextButton {
                id: _actionCancel
                objectName: "settingspage.cancelAction"
                anchors.right: parent.right
                anchors.rightMargin: DpiSettings.scaling(20)
                anchors.verticalCenter: parent.verticalCenter
                size: "l"
                type: "secondary"
                text: qsTr("Отмена")
                onClicked: root.abandonAction()
            }
        }
    }

    Component {
        id: _themePanel

        SelectSettingsWidget {
            objectName: "themePanel"
            model: root.pageObject ? root.pageObject.themeModel : []
            currentAction: Theme.theme
            onClicked: function (theme) {
                if (root.pageObject)
                    root.pageObject.setTheme(theme)
            }
        }
    }

    Component {
        id: _devicesPanel

        MqttDeviceWidget {
            objectName: "devicesPanel"
            model: root.core && root.core.localSyncDBService && root.core.localSyncDBService.deviceModel
                   ? root.core.localSyncDBService.deviceModel : null
        }
    }

    Component {
        id: _languagePanel

        SelectSettingsWidget {
            objectName: "languagePanel"
            model: root.pageObject ? root.pageObject.langModel : []
            currentAction: root.pageObject && root.pageObject.currentLang && root.pageObject.currentLang.action
                           ? root.pageObject.currentLang.action : ""
            onClicked: function (lang) {
                if (root.pageObject)
                    root.pageObject.setLang(lang)
            }
        }
    }

    Component {
        id: _kktPanel

        KktSettingsWidget {
            id: _kktWidget
            objectName: "settingspage.kktwidget"
            devicesModel: root.kktService ? root.kktService.factory : null
            settingsModel: root.kktService ? root.kktService.settings : null
            taskModel: root.kktService ? root.kktService.kktTaskModel : null

            onAddClicked: {
                if (root.kktService)
                    root.kktService.add()
            }
            onEditClicked: function (uuid, next) { root.runPanelAction(_kktWidget, "edit", uuid, next) }
            onSaveClicked: function (needCheck, next) {
                root.saveDevice(_kktWidget, root.kktService, needCheck, next)
            }
            onSaveAbandoned: root.abandonSave(_kktWidget, root.kktService)
            onRemoveClicked: function (uuid) { root.runPanelAction(_kktWidget, "remove", uuid) }
            onRepeatTaskClicked: function (uuid) {
                if (!root.core)
                    return
                root.core.dispatch("repeat_kkt_task", { "uuid": uuid }, function (err, reason) {
                    if (err)
                        root.showError(root.textOf(err), root.textOf(reason))
                    else if (root.kktService)
                        root.kktService.kktTaskModel.update()
                })
            }
            onCancelTaskClicked: function (uuid, reason) {
                if (!root.kktService)
                    return
                root.kktService.cancelQueuedTask(uuid, reason, function (err, why) {
                    if (err)
                        root.showError(root.textOf(err), root.textOf(why))
                })
            }
            onCheckTaskClicked: function (uuid, documentMade, reason) {
                if (!root.kktService)
                    return
                root.kktService.settleCheck(uuid, documentMade, reason, function (err, why) {
                    if (err)
                        root.showError(root.textOf(err), root.textOf(why))
                })
            }
            onOpenShiftClicked: function (uuid) { root.runPageAction("openKKtShift", uuid, true) }
            onCloseShiftClicked: function (uuid) { root.runPageAction("closeKktShift", uuid, true) }
            onXReportClicked: function (uuid) { root.runPageAction("xReport", uuid, true) }
            onMassOperationClicked: function (uuid) { root.runPageAction("massOperation", uuid, false) }
            onSyncTime: function (uuid) { root.runPageAction("syncDateTime", uuid, true) }
            onOfdDiagnosticsClicked: function (uuid, next) {
                if (!root.kktService)
                    return
                const number = root.beginAction("ofdDiagnostics", uuid)
                root.kktService.ofdDiagnostics(uuid, function (err, model) {
                    if (!root.endAction(number))
                        return
                    if (err)
                        root.showError(root.textOf(err), root.textOf(model))
                    else
                        next(model)
                })
            }
            onTaskManagerClicked: {
                if (root.kktService)
                    root.kktService.kktTaskModel.update()
            }
        }
    }

    Component {
        id: _printerPanel

        PrinterSettingsWidget {
            id: _printerWidget
            objectName: "settingspage.printerwidget"
            devicesModel: root.printService ? root.printService.factory : null
            settingsModel: root.printService ? root.printService.settings : null

            function answer(next) {
                return function (err, body) {
                    if (err)
                        root.showError(root.textOf(err), root.textOf(body))
                    else if (typeof next === "function")
                        next()
                }
            }

            onAddClicked: {
                if (root.printService)
                    root.printService.add()
            }
            onEditClicked: function (uuid, next) {
                if (root.printService)
                    root.printService.edit(uuid, answer(next))
            }
            onSaveClicked: function (needCheck, next) {
                root.saveDevice(_printerWidget, root.printService, needCheck, next)
            }
            onSaveAbandoned: root.abandonSave(_printerWidget, root.printService)
            onRemoveClicked: function (uuid) {
                if (root.printService)
                    root.printService.remove(uuid, answer(null))
            }
            onActionClicked: function (uuid, type, next) {
                if (!root.printService)
                    return
                root.printService.runAction(uuid, type, function (err, body) {
                    if (err)
                        root.showError(root.textOf(err), root.textOf(body))
                    else
                        root.showSuccess(root.textOf(body), "")
                })
            }
        }
    }

    Component {
        id: _searchPanel

        DeviceSearchView {
            objectName: "settingspage.searchview"
            deviceModel: root.pageObject && root.pageObject.deviceSearchModel ? root.pageObject.deviceSearchModel : null

            onStartedSearching: {
                if (root.pageObject && typeof root.pageObject.startDeviceSearch === "function")
                    root.pageObject.startDeviceSearch()
            }
            onStoppedSearching: {
                if (root.pageObject && typeof root.pageObject.stopDeviceSearch === "function")
                    root.pageObject.stopDeviceSearch()
            }
        }
    }
}
