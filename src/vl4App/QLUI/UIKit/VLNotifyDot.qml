import QtQuick
import QtQuick.Controls.Basic
import vl4App

// Counter bubble ("label") or plain dot ("dot"), shown while `points` > 0.
Loader {
    id: root

    property string type: "label"
    property int points: 0
    property color color: Theme.colorStatusAttention

    visible: points > 0
    sourceComponent: type === "dot" ? _dotComponent : _labelComponent

    Component {
        id: _labelComponent

        Label {
            id: _bubble
            leftPadding: DpiSettings.scaling(5)
            bottomPadding: DpiSettings.scaling(5)
            topPadding: 1
            rightPadding: 0
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            font.pixelSize: DpiSettings.scaling(10)
            font.weight: Font.DemiBold
            color: Theme.colorTextButton
            textFormat: Text.PlainText
            text: root.points > 99 ? qsTr("99+") : String(root.points)

            background: Rectangle {
                x: 0
                y: 0
                width: _bubble.contentWidth + DpiSettings.scaling(10)
                height: _bubble.contentHeight + DpiSettings.scaling(2)
                radius: height / 2
                border.width: DpiSettings.scaling(1)
                border.color: Theme.colorTextButton
                color: root.color
            }
        }
    }

    Component {
        id: _dotComponent

        Item {
            implicitWidth: DpiSettings.scaling(6) + 1
            implicitHeight: DpiSettings.scaling(6) + DpiSettings.scaling(2)

            Rectangle {
                objectName: "notifyDot"
                x: 1
                y: DpiSettings.scaling(2)
                width: DpiSettings.scaling(6)
                height: width
                radius: width / 2
                color: root.color
            }
        }
    }
}
