import QtQuick
import QtQuick.Controls.Basic
import vl4App

// One row of a single-choice list: a text with a round indicator. A click
// only emits `clicked`; `checked` is decided by the owner alone.
RadioButton {
    id: root

    property color textColor: Theme.colorTextPrimary
    property color checkedColor: Theme.colorGreen
    property color uncheckedColor: Theme.colorStrokeLight
    property bool mirror: false

    indicator: Rectangle {
        objectName: "radioRing"
        width: DpiSettings.scaling(18)
        height: DpiSettings.scaling(18)
        radius: DpiSettings.scaling(9)
        x: root.mirror ? 0 : root.width - width
        y: (root.height - height) / 2
        color: "transparent"
        border.width: 1
        border.color: root.checked ? root.checkedColor : root.uncheckedColor

        Rectangle {
            objectName: "radioDot"
            width: DpiSettings.scaling(9)
            height: DpiSettings.scaling(9)
            radius: DpiSettings.scaling(5)
            anchors.centerIn: parent
            color: root.checkedColor
            visible: root.checked
        }
    }

    contentItem: Label {
        objectName: "radioText"
        leftPadding: root.mirror ? root.indicator.width + root.spacing : 0
        rightPadding: root.mirror ? 0 : root.indicator.width + root.spacing
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        font: root.font
        color: root.textColor
        text: root.text
        textFormat: Text.PlainText
    }

    MouseArea {
        z: 10
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: root.clicked()
    }
}
