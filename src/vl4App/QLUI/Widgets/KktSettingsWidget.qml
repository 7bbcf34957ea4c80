import QtQuick
import QtQuick.Controls.Basic
import vl4App

// The fiscal register section of the settings page: the register list, the
// register form, the operator diagnostics and the task manager on one page
// stack, and the removal question. It runs no register operation itself:
// each action goes to the host as a signal, and the actions after which the
// stack moves carry the continuation the host calls on success.
Item {
    id: root

    required property var devicesModel
    required property var settingsModel
    required property var taskModel

    readonly property alias stack: _stack
    readonly property alias listPage: _kktsView
    readonly property alias formPage: _form
    readonly property alias diagnosticsPage: _diagnostics
    readonly property alias taskManagerPage: _taskManager
    readonly property alias removeDialog: _removeDialog
    property var ofdData

    signal addClicked()
    signal editClicked(string uuid, var next)
    signal saveClicked(bool needCheck, var next)
    // "Отмена" or the back arrow during a save: the screen stops waiting.
    signal saveAbandoned()

    // A save under way on the form (see DeviceSettingsView).
    function beginSave(needCheck, target) { _form.beginSave(needCheck, target) }
    function endSave() { _form.endSave() }
    signal removeClicked(string uuid)
    signal taskManagerClicked()
    signal backSettingsClicked()
    signal repeatTaskClicked(string uuid)
    signal cancelTaskClicked(string uuid, string reason)
    signal checkTaskClicked(string uuid, bool documentMade, string reason)
    signal openShiftClicked(string uuid)
    signal closeShiftClicked(string uuid)
    signal ofdDiagnosticsClicked(string uuid, var next)
    signal xReportClicked(string uuid)
    signal massOperationClicked(string uuid)
    signal syncTime(string uuid)

    // A value of the last diagnostics, or `fallback` when it has none.
    function ofdValue(key, fallback) {
        if (!root.ofdData || typeof root.ofdData !== "object")
            return fallback
        const value = root.ofdData[key]
        return value === undefined || value === null ? fallback : value
    }

    // A new register stored by the form's save (even one whose check was
    // given up) is edited from then on: the form says so.
    Connections {
        target: root.settingsModel
        ignoreUnknownSignals: true
        function onStoredUuidChanged() {
            if (root.settingsModel.storedUuid !== "")
                _form.title = qsTr("Редактирование устройства")
        }
    }

    StackView {
        id: _stack
        objectName: "kktwidget.stack"
        anchors.fill: parent
        clip: true
        initialItem: _kktsView
    }

    KktsView {
        id: _kktsView
        model: root.devicesModel

        onAddClicked: {
            root.addClicked()
            _form.title = qsTr("Добавление устройства")
            _stack.push(_form)
        }
        onEditClicked: function (uuid) {
            root.editClicked(uuid, function () {
                _form.title = qsTr("Редактирование устройства")
                _stack.push(_form)
            })
        }
        onRemoveClicked: function (uuid, name) {
            _removeDialog.uuid = uuid
            _removeDialog.name = name
            _removeDialog.show(qsTr("Вы действительно хотите удалить %1?").arg(name), "", true)
        }
        onTaskManagerClicked: {
            root.taskManagerClicked()
            _taskManager.listView.currentIndex = -1
            _stack.push(_taskManager)
        }
        onOfdDiagnosticsClicked: function (uuid) {
            root.ofdDiagnosticsClicked(uuid, function (model) {
                let data
                try {
                    data = JSON.parse(model)
                } catch (e) {
                    console.warn("KktSettingsWidget: the diagnostics answer is not JSON")
                    return
                }
                root.ofdData = data
                _stack.push(_diagnostics)
            })
        }
        onOpenShiftClicked: function (uuid) { root.openShiftClicked(uuid) }
        onCloseShiftClicked: function (uuid) { root.closeShiftClicked(uuid) }
        onXReportClicked: function (uuid) { root.xReportClicked(uuid) }
        onMassOperationClicked: function (uuid) { root.massOperationClicked(uuid) }
        onSyncTime: function (uuid) { root.syncTime(uuid) }
    }

    DeviceSettingsView {
        id: _form
        objectName: "kktwidget.form"
        model: root.settingsModel

        onBackClicked: {
            if (_form.saving)
                root.saveAbandoned()
            root.backSettingsClicked()
            _stack.pop()
        }
        onCancelSaveClicked: root.saveAbandoned()
        onSaveClicked: function (needCheck) {
            root.saveClicked(needCheck, function () {
                if (_stack.currentItem === _form)
                    _stack.pop()
            })
        }
    }

    KktsDiagnosticsView {
        id: _diagnostics
        objectName: "kktwidget.diagnostics"
        visible: false
        notSentCount: root.ofdValue("notSentCount", 0)
        notSentFirstDocNumber: root.ofdValue("notSentFirstDocNumber", 0)
        notSentFirstDocDateTime: root.ofdValue("notSentFirstDocDateTime", "")
        lastSuccessKeysUpdate: root.ofdValue("lastSuccessKeysUpdate", "")
        networkCode: root.ofdValue("networkCode", 0)
        networkDescription: root.ofdValue("networkDescription", "")
        ofdCode: root.ofdValue("ofdCode", 0)
        ofdDescription: root.ofdValue("ofdDescription", "")
        fnCode: root.ofdValue("fnCode", 0)
        fnDescription: root.ofdValue("fnDescription", "")
        documentNumber: root.ofdValue("documentNumber", 0)
        fnCommandCode: root.ofdValue("fnCommandCode", 0)
        lastSuccessConnectionDateTime: root.ofdValue("lastSuccessConnectionDateTime", "")
        dataForSendIsEmpty: root.ofdValue("dataForSendIsEmpty", false)

        onBackClicked: _stack.pop()
    }

    KktTaskManagerWidget {
        id: _taskManager
        objectName: "kktwidget.tasks"
        model: root.taskModel

        onBackClicked: _stack.pop(null)
        onRepeatTaskClicked: function (uuid) { root.repeatTaskClicked(uuid) }
        onCancelTaskClicked: function (uuid, reason) { root.cancelTaskClicked(uuid, reason) }
        onCheckTaskClicked: function (uuid, documentMade, reason) { root.checkTaskClicked(uuid, documentMade, reason) }
    }

    StatusDialog {
        id: _removeDialog
        objectName: "settingspage.status_dialog"

        property string uuid: ""
        property string name: ""

        acceptText: qsTr("Удалить")
        onAccepted: {
            close()
            root.removeClicked(uuid)
        }
        onRejected: close()
    }
}
