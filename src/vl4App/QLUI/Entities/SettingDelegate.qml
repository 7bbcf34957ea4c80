import QtQuick
import vl4App

// One entry of the settings list: a coloured tile with an icon, the entry's
// caption and, when something there waits for a person (`count` above 0),
// a red counter; highlighted while pressed or chosen. A tap reports the
// entry's action code.
Rectangle {
    id: root

    property string image: ""
    property string text: ""
    property string action: ""
    property color backgroundImageColor: Theme.colorBrand
    property bool isSelected: false
    property int count: 0

    signal clicked(string action)

    height: DpiSettings.scaling(56)
    radius: DpiSettings.scaling(8)
    color: (_area.pressed || isSelected) ? Theme.colorSelected : "transparent"

    Row {
        x: DpiSettings.scaling(12)
        y: DpiSettings.scaling(12)
        width: root.width - DpiSettings.scaling(24)
        height: root.height - DpiSettings.scaling(24)
        spacing: DpiSettings.scaling(16)

        Rectangle {
            width: DpiSettings.scaling(32)
            height: DpiSettings.scaling(32)
            radius: DpiSettings.scaling(6)
            color: root.backgroundImageColor

            Image {
                objectName: "settingIcon"
                x: DpiSettings.scaling(4)
                y: DpiSettings.scaling(4)
                width: DpiSettings.scaling(24)
                height: DpiSettings.scaling(24)
                sourceSize.width: width
                sourceSize.height: height
                source: root.image
            }
        }

        Text {
            objectName: "settingText"
            width: parent.width - DpiSettings.scaling(32) - parent.spacing
                   - (_count.visible ? _count.width + parent.spacing : 0)
            height: parent.height
            verticalAlignment: Text.AlignVCenter
            wrapMode: Text.WordWrap
            text: root.text
            textFormat: Text.PlainText
            font.pixelSize: DpiSettings.scaling(16)
            font.weight: Font.DemiBold
            color: Theme.colorTextPrimary
        }

        VLBadge {
            id: _count
            objectName: "settingCount"
            anchors.verticalCenter: parent.verticalCenter
            size: "m"
            type: "attention"
            visible: root.count > 0
            text: String(root.count)
        }
    }

    MouseArea {
        id: _area
        objectName: "settingArea"
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: root.clicked(root.action)
    }
}
