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
        id: _tabs
        anchors.fill: parent
        spacing: DpiSettings.scaling(8)

        Repeater {
            model: root.statusModel

            delegate: Item {
                id: _tab

                required property var modelData
                readonly property bool isEmpty: modelData.count === 0
                readonly property bool isCurrent: root.selectedStatus === modelData.type

                objectName: "statusTab_" + modelData.type
                width: Math.max(0, (root.width - 2 * _tabs.spacing) / 3)
                height: root.height

                // The caption gives way to the count: it shrinks to fit what
                // the badge leaves (a count of 100 and more widens the badge).
                Row {
                    id: _content
                    anchors.centerIn: parent
                    spacing: DpiSettings.scaling(6)

                    Text {
                        objectName: "tabCaption"
                        anchors.verticalCenter: parent.verticalCenter
                        width: Math.min(implicitWidth, _tab.width - (_badge.visible ? _badge.width + _content.spacing : 0))
                        height: DpiSettings.scaling(20)
                        verticalAlignment: Text.AlignVCenter
                        text: _tab.modelData.name
                        textFormat: Text.PlainText
                        fontSizeMode: Text.HorizontalFit
                        minimumPixelSize: DpiSettings.scaling(9)
                        elide: Text.ElideRight
                        font.pixelSize: DpiSettings.scaling(14)
                        color: _tab.isEmpty ? Theme.colorTextDisable : Theme.colorTextPrimary
                    }

                    Rectangle {
                        id: _badge
                        objectName: "tabBadge"
                        anchors.verticalCenter: parent.verticalCenter
                        width: Math.max(height, _countText.implicitWidth + DpiSettings.scaling(10))
                        height: _countText.implicitHeight + DpiSettings.scaling(4)
                        radius: height / 2
                        color: _tab.modelData.color
                        visible: !_tab.isEmpty

                        Text {
                            id: _countText
                            anchors.centerIn: parent
                            text: String(_tab.modelData.count)
                            textFormat: Text.PlainText
                            font.pixelSize: DpiSettings.scaling(12)
                            color: Theme.colorTextButton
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
