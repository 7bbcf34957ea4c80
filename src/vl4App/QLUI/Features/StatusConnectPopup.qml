import QtQuick
import QtQuick.Controls.Basic
import vl4App

// Popup of the header's connection button: the cloud and local sync states,
// the operations not yet sent to the cloud, the time of the last sync and
// the devices seen by the local sync.
Popup {
    id: root

    required property bool httpConnected
    required property bool localSyncIsEnabled
    required property string typeLocalSync
    required property bool localSyncIsConnected
    required property var localDeviceModel
    property int allOperationCount: 0
    property real lastUpdate: 0
    // {"errorsInRow", "failingSince", "offlineSince", "lastError"} (times in Unix seconds, 0: none).
    property var cloudState: ({})

    // 1234567 -> "1 234 567".
    function formatCount(value) {
        const number = Math.trunc(Number(value))
        if (!isFinite(number))
            return "0"
        const digits = String(Math.abs(number))
        let text = ""
        for (let i = 0; i < digits.length; ++i) {
            if (i > 0 && (digits.length - i) % 3 === 0)
                text += " "
            text += digits[i]
        }
        return (number < 0 ? "-" : "") + text
    }

    // Unix seconds -> "hh:mm" for a moment of today, else "d MMM yyyy".
    function formatLastUpdate(seconds, now) {
        const moment = new Date(Number(seconds) * 1000)
        const today = now === undefined ? new Date() : now
        const day = moment.toLocaleDateString(Utils.uiLocale(), "d MMM yyyy")
        if (day === today.toLocaleDateString(Utils.uiLocale(), "d MMM yyyy"))
            return moment.toLocaleTimeString(Utils.uiLocale(), "hh:mm")
        return day
    }

    // What the cloud icon says, in words: offline since when and why, or the
    // failures in a row while still online; empty while the cloud answers.
    function cloudStateText(state, online, now) {
        const s = state || {}
        const why = s.lastError ? ": " + s.lastError : ""
        if (!online) {
            if (!s.offlineSince)
                return qsTr("Нет связи с облаком") + why
            return qsTr("Нет связи с облаком с %1").arg(formatLastUpdate(s.offlineSince, now)) + why
        }
        if (s.errorsInRow > 0)
            return qsTr("Ошибок подряд: %1, с %2").arg(s.errorsInRow).arg(formatLastUpdate(s.failingSince, now)) + why
        return ""
    }

    width: DpiSettings.scaling(418)
    height: _column.height + DpiSettings.scaling(36)
    margins: DpiSettings.scaling(8)
    padding: 0
    closePolicy: Popup.CloseOnPressOutsideParent | Popup.CloseOnEscape

    // In the light theme a thin frame sets the popup off the header.
    background: Rectangle {
        radius: DpiSettings.scaling(12)
        color: Theme.colorBackgroundAdditive
        border.width: Theme.isDark ? 0 : 1
        border.color: Theme.colorStrokeLight
    }

    component StatusRow: Item {
        id: _row

        property string caption: ""
        property string value: ""
        property color valueColor: Theme.colorTextPrimary

        width: _column.width
        height: DpiSettings.scaling(20)

        Label {
            anchors.verticalCenter: parent.verticalCenter
            width: _row.width - _valueLabel.implicitWidth - DpiSettings.scaling(8)
            elide: Text.ElideRight
            font.pixelSize: DpiSettings.scaling(14)
            color: Theme.colorTextPrimary
            text: _row.caption
            textFormat: Text.PlainText
        }

        Label {
            id: _valueLabel
            objectName: "value"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            font.pixelSize: DpiSettings.scaling(14)
            font.weight: Font.DemiBold
            color: _row.valueColor
            text: _row.value
            textFormat: Text.PlainText
        }
    }

    contentItem: Item {
        Column {
            id: _column
            x: DpiSettings.scaling(16)
            y: DpiSettings.scaling(20)
            width: root.width - DpiSettings.scaling(32)
            spacing: DpiSettings.scaling(12)

            StatusRow {
                objectName: "cloudRow"
                caption: qsTr("Статус соединения с облаком:")
                value: root.httpConnected ? "Online" : "Offline"
                valueColor: root.httpConnected ? Theme.colorGreen : Theme.colorRed
            }

            Label {
                objectName: "cloudStateText"
                width: parent.width
                visible: text !== ""
                wrapMode: Text.Wrap
                maximumLineCount: 4
                elide: Text.ElideRight
                font.pixelSize: DpiSettings.scaling(13)
                color: root.httpConnected ? Theme.colorTextPrimary : Theme.colorRed
                text: root.cloudStateText(root.cloudState, root.httpConnected)
                textFormat: Text.PlainText
            }

            StatusRow {
                objectName: "operationsRow"
                caption: qsTr("Всего несинхронизировано операций:")
                value: root.formatCount(root.allOperationCount)
            }

            StatusRow {
                objectName: "lastUpdateRow"
                caption: qsTr("Последняя синхронизация:")
                value: root.formatLastUpdate(root.lastUpdate)
            }

            StatusRow {
                objectName: "localRow"
                visible: root.localSyncIsEnabled
                caption: qsTr("Локальный статус соединения (%1)").arg(root.typeLocalSync)
                value: root.localSyncIsConnected ? "Online" : "Offline"
                valueColor: root.localSyncIsConnected ? Theme.colorGreen : Theme.colorRed
            }

            Flow {
                objectName: "deviceFlow"
                width: parent.width
                spacing: DpiSettings.scaling(12)

                Repeater {
                    model: root.localDeviceModel ? root.localDeviceModel : null

                    delegate: Row {
                        id: _device
                        objectName: "deviceEntry"

                        required property var model

                        height: DpiSettings.scaling(20)
                        spacing: DpiSettings.scaling(4)

                        // Green while the device is connected, red once it has gone.
                        Rectangle {
                            objectName: "deviceDot"
                            y: 6
                            width: DpiSettings.scaling(8)
                            height: DpiSettings.scaling(8)
                            radius: DpiSettings.scaling(4)
                            color: _device.model.online === false ? Theme.colorRed : Theme.colorGreen
                        }

                        Label {
                            anchors.verticalCenter: parent.verticalCenter
                            font.pixelSize: DpiSettings.scaling(14)
                            color: Theme.colorTextPrimary
                            text: {
                                let name = _device.model.name
                                if ((name === undefined || name === null) && _device.model.modelData)
                                    name = _device.model.modelData.name
                                return name === undefined || name === null ? "" : String(name)
                            }
                            textFormat: Text.PlainText
                        }
                    }
                }
            }
        }
    }
}
