import QtQuick
import QtQuick.Controls.Basic
import vl4App

// The devices of the venue's local sync network: one row per device with a
// blinking status dot, its name, a badge for its kind, a badge for the master
// terminal and the age of its last heartbeat in seconds, coloured by freshness.
Rectangle {
    id: root

    required property var model

    // The kind badge's text for a device type; empty for a type without one.
    function kindText(type) {
        switch (type) {
        case "terminal":
            return qsTr("Терминал")
        case "kitchen":
            return qsTr("Кухня")
        case "package":
            return qsTr("Сборка")
        case "queue":
            return qsTr("Очередь")
        default:
            return ""
        }
    }

    // Green below 10 seconds, orange below 30, red from 30 on.
    function freshnessColor(diff) {
        if (diff < 10)
            return Theme.colorGreen
        if (diff < 30)
            return Theme.colorOrange
        return Theme.colorRed
    }

    function ageText(diff) {
        return qsTr(" -%1 c").arg(diff)
    }

    radius: DpiSettings.scaling(12)
    color: Theme.colorBackgroundBasic

    Label {
        objectName: "titleLabel"
        x: DpiSettings.scaling(24)
        y: DpiSettings.scaling(24)
        text: qsTr("Устройства в сети")
        font.pixelSize: 16
        color: Theme.colorTextPrimary
    }

    ListView {
        id: _list
        objectName: "deviceList"
        x: DpiSettings.scaling(24)
        y: DpiSettings.scaling(64)
        width: Math.max(0, root.width - 2 * DpiSettings.scaling(24))
        height: Math.max(0, root.height - DpiSettings.scaling(64))
        spacing: DpiSettings.scaling(12)
        bottomMargin: DpiSettings.scaling(8)
        clip: true
        interactive: contentHeight > height
        boundsBehavior: Flickable.StopAtBounds
        model: root.model

        delegate: Item {
            id: _row
            objectName: "deviceRow"

            required property string name
            required property string uuid
            required property string type
            required property bool isMaster
            required property int lastHeartbeat
            property int diff: 0
            readonly property color freshness: root.freshnessColor(diff)

            // A heartbeat stamped after now (the clock was set back since it
            // came) counts as just heard until the next one is stamped.
            function tick() {
                _row.diff = Math.max(0, Math.floor(Date.now() / 1000) - _row.lastHeartbeat)
            }

            width: _list.width
            height: DpiSettings.scaling(48)

            Timer {
                objectName: "ageTimer"
                interval: 1000
                repeat: true
                running: root.visible
                onTriggered: _row.tick()
            }

            Row {
                anchors.fill: parent
                spacing: DpiSettings.scaling(8)

                Rectangle {
                    id: _dot
                    objectName: "statusDot"
                    anchors.verticalCenter: parent.verticalCenter
                    width: DpiSettings.scaling(8)
                    height: DpiSettings.scaling(8)
                    radius: DpiSettings.scaling(4)
                    color: _row.freshness

                    SequentialAnimation on opacity {
                        loops: Animation.Infinite
                        running: true
                        NumberAnimation { from: 0; to: 1; duration: 1000; easing.type: Easing.Linear }
                        NumberAnimation { from: 1; to: 0; duration: 1000; easing.type: Easing.Linear }
                    }
                }

                Label {
                    objectName: "nameLabel"
                    height: _row.height
                    leftPadding: 20
                    verticalAlignment: Text.AlignVCenter
                    text: _row.name
                    textFormat: Text.PlainText
                    font.pixelSize: 14
                    color: Theme.colorTextPrimary
                }

                Item {
                    width: DpiSettings.scaling(8)
                    height: 1
                }

                VLBadge {
                    objectName: "kindBadge"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: text !== ""
                    size: "m"
                    type: "system"
                    text: root.kindText(_row.type)
                }

                Item {
                    width: DpiSettings.scaling(8)
                    height: 1
                }

                VLBadge {
                    objectName: "masterBadge"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: _row.isMaster
                    size: "m"
                    type: "secondary"
                    text: qsTr("Главный")
                }
            }

            Label {
                objectName: "ageLabel"
                anchors.right: parent.right
                height: _row.height
                horizontalAlignment: Text.AlignRight
                verticalAlignment: Text.AlignVCenter
                text: root.ageText(_row.diff)
                font.pixelSize: 14
                color: _row.freshness
            }

            VLDivider {
                width: _row.width
                anchors.bottom: parent.bottom
            }
        }
    }
}
