import QtQuick
import QtQuick.Controls.Basic
import vl4App

// The printer section of the settings page: the printer list and the form
// that adds or edits a printer on one stack, and the removal question. Every
// request goes to the host as a signal with its continuation.
Item {
    id: root

    required property var devicesModel
    required property var settingsModel

    readonly property alias stack: _stack
    readonly property alias listPage: _printersView
    readonly property alias formPage: _form
    readonly property alias removeDialog: _removeDialog

    signal addClicked()
    signal editClicked(string uuid, var next)
    signal saveClicked(bool needCheck, var next)
    // "Отмена" or the back arrow during a save: the screen stops waiting.
    signal saveAbandoned()

    // A save under way on the form (see DeviceSettingsView).
    function beginSave(needCheck, target) { _form.beginSave(needCheck, target) }
    function endSave() { _form.endSave() }
    signal removeClicked(string uuid)
    signal actionClicked(string uuid, string type, var next)

    StackView {
        id: _stack
        objectName: "printerwidget.stack"
        anchors.fill: parent
        clip: true
        initialItem: _printersView
    }

    PrintersView {
        id: _printersView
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
        onActionClicked: function (uuid, type) {
            root.actionClicked(uuid, type, function (err) {
                if (err)
                    Utils.showErrorDialog(root, qsTr("Ошибка!"), "")
            })
        }
    }

    DeviceSettingsView {
        id: _form
        objectName: "printerwidget.form"
        model: root.settingsModel

        onBackClicked: {
            if (_form.saving)
                root.saveAbandoned()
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

    StatusDialog {
        id: _removeDialog
        objectName: "printerwidget.status_dialog"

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
