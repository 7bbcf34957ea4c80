import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import vl4App

// The fiscal task manager of the register section: every task sent to a
// register and every task still waiting in the queue for its register,
// newest first, at most one of them expanded; "Повторить" is passed up to the
// host, and so is "Отменить" once the person gave the reason the task's
// journal row keeps (an empty reason is refused here), and "Проверено" on a
// task flagged for a check once the person said whether its document is on
// the register, and why.
Rectangle {
    id: root

    required property var model
    readonly property alias listView: _list
    readonly property alias cancelDialog: _cancelDialog
    readonly property alias checkDialog: _checkDialog

    signal backClicked()
    signal repeatTaskClicked(string uuid)
    signal cancelTaskClicked(string uuid, string reason)
    signal checkTaskClicked(string uuid, bool documentMade, string reason)

    // Asks for the reason to cancel the queued task with the uuid.
    function askCancel(uuid) {
        _cancelDialog.ask(uuid)
    }

    // Asks what the register shows for the task flagged for a check, and why.
    function askCheck(uuid) {
        _checkDialog.documentMade = undefined
        _checkDialog.ask(uuid)
    }

    visible: false
    radius: DpiSettings.scaling(8)
    color: Theme.colorBackgroundBasic

    Row {
        id: _header
        x: DpiSettings.scaling(24)
        y: DpiSettings.scaling(24)
        spacing: DpiSettings.scaling(8)
        height: DpiSettings.scaling(32)

        ImageButton {
            objectName: "taskManager.back"
            anchors.verticalCenter: parent.verticalCenter
            size: "xs"
            enabledColor: Theme.colorBackgroundMain
            source: "qrc:/icons/arrow-back-white.svg"
            onClicked: root.backClicked()
        }
        Text {
            height: _header.height
            verticalAlignment: Text.AlignVCenter
            text: qsTr("Диспетчер команд")
            textFormat: Text.PlainText
            font.pixelSize: DpiSettings.scaling(16)
            font.weight: Font.DemiBold
            color: Theme.colorTextPrimary
        }
    }

    ListView {
        id: _list
        objectName: "taskManager.list"
        x: DpiSettings.scaling(24)
        y: DpiSettings.scaling(76)
        width: Math.max(0, root.width - DpiSettings.scaling(40))
        height: Math.max(0, root.height - DpiSettings.scaling(76))
        clip: true
        interactive: contentHeight > height
        boundsBehavior: Flickable.StopAtBounds
        currentIndex: -1
        highlightFollowsCurrentItem: false
        model: root.model

        header: Item {
            width: _list.width
            height: DpiSettings.scaling(60)

            Row {
                anchors.fill: parent

                Repeater {
                    model: [qsTr("Дата и время"), qsTr("Имя ККТ"), qsTr("Задача"), qsTr("Статус")]

                    delegate: Text {
                        required property string modelData

                        width: _list.width / 5
                        height: DpiSettings.scaling(60)
                        leftPadding: DpiSettings.scaling(4)
                        verticalAlignment: Text.AlignVCenter
                        text: modelData
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font.pixelSize: DpiSettings.scaling(14)
                        font.bold: true
                        color: Theme.colorTextSecondary
                    }
                }
            }
            VLDivider {
                y: parent.height - 1
                width: parent.width
                height: 1
            }
        }

        delegate: KktTaskDelegate {
            id: _task
            objectName: "taskRow_" + index
            width: _list.width

            onClicked: _list.currentIndex = _list.currentIndex === _task.index ? -1 : _task.index
            onRepeatClicked: function (uuid) { root.repeatTaskClicked(uuid) }
            onCancelClicked: function (uuid) { root.askCancel(uuid) }
            onCheckClicked: function (uuid) { root.askCheck(uuid) }
        }
    }

    KktReasonDialog {
        id: _cancelDialog
        objectName: "taskManager.cancelDialog"
        namePrefix: "cancel"
        heading: qsTr("Отменить задание")
        description: qsTr("Задание не будет отправлено в ККТ. Причина отмены останется в журнале.")
        reasonPlaceholder: qsTr("Причина отмены")
        acceptText: qsTr("Отменить задание")
        rejectText: qsTr("Назад")
        reasonMissing: qsTr("Укажите причину отмены")

        onDecided: function (uuid, reason) { root.cancelTaskClicked(uuid, reason) }
    }

    // What the person found on the register: the task's document is there
    // (the receipt counts as fiscalised) or it is not (it may be sold again).
    KktReasonDialog {
        id: _checkDialog
        objectName: "taskManager.checkDialog"
        namePrefix: "check"
        heading: qsTr("Проверено")
        description: qsTr("Что показывает касса? Решение и причина останутся в журнале.")
        reasonPlaceholder: qsTr("Причина")
        acceptText: qsTr("Проверено")
        rejectText: qsTr("Назад")
        reasonMissing: qsTr("Укажите причину")
        ready: documentMade !== undefined
        notReadyText: qsTr("Выберите, есть ли документ на кассе")

        // Not chosen yet: undefined.
        property var documentMade: undefined

        onDecided: function (uuid, reason) { root.checkTaskClicked(uuid, _checkDialog.documentMade === true, reason) }

        Repeater {
            model: [
                { "name": "checkDocumentMade", "text": qsTr("Документ на кассе есть"), "made": true },
                { "name": "checkNoDocument", "text": qsTr("Документа на кассе нет"), "made": false }
            ]

            delegate: VLRadioButton {
                required property var modelData

                objectName: modelData.name
                width: _checkDialog.width - DpiSettings.scaling(48)
                height: DpiSettings.scaling(40)
                padding: 0
                font.pixelSize: DpiSettings.scaling(14)
                text: modelData.text
                checked: _checkDialog.documentMade === modelData.made
                onClicked: _checkDialog.documentMade = modelData.made
            }
        }
    }
}
