import QtQuick
import vl4App

// The three status tabs of a department column ("pending", "preparing",
// "ready") with the number of items in each. A tab with items reports taps.
Item {
    id: root

    required property var statusModel
    property string selectedStatus: ""

    signal statusClicked(string type)

    height: DpiSettings.scaling(40)

    Row {
        anchors.fill: parent
        spacing: DpiSettings.scaling(27.5)

        Repeater {
            model: root.statusModel

            delegate: Item {
                id: _tab

                required property var modelData
                readonly property bool isEmpty: modelData.count === 0
                readonly property bool isCurrent: root.selectedStatus === modelData.type

                objectName: "statusTab_" + modelData.type
                width: root.width / 3 - 18
                height: root.height

                Row {
                    anchors.centerIn: parent
                    spacing: DpiSettings.scaling(8)

                    Text {
                        objectName: "tabCaption"
                        anchors.verticalCenter: parent.verticalCenter
                        text: _tab.modelData.name
                        textFormat: Text.PlainText
                        font.pixelSize: DpiSettings.scaling(14)
                        color: _tab.isEmpty ? Theme.colorTextDisable : Theme.colorTextPrimary
                    }

                    Rectangle {
                        objectName: "tabBadge"
                        anchors.verticalCenter: parent.verticalCenter
                        width: _countText.contentWidth + 12
                        height: _countText.contentHeight + 4
                        radius: height / 2
                        color: _tab.modelData.color
                        visible: !_tab.isEmpty

                        Text {
                            id: _countText
                            anchors.centerIn: parent
                            text: String(_tab.modelData.count)
                            textFormat: Text.PlainText
                            font.pixelSize: DpiSettings.scaling(12)
                            color: Theme.colorTextPrimary
                        }
                    }
                }

                Rectangle {
                    objectName: "tabUnderline"
                    anchors.bottom: parent.bottom
                    width: parent.width
                    height: _tab.isCurrent ? 2 : 1
                    color: _tab.isEmpty ? Theme.colorIconDisable
                                        : (_tab.isCurrent ? Theme.colorBrand : Theme.colorStrokeLight)
                }

                MouseArea {
                    anchors.fill: parent
                    enabled: !_tab.isEmpty
                    cursorShape: Qt.PointingHandCursor
                    onClicked: root.statusClicked(_tab.modelData.type)
                }
            }
        }
    }
}
