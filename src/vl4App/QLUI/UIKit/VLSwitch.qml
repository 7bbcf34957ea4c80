import QtQuick
import QtQuick.Controls.Basic
import vl4App

// On-off switch: a rounded track that turns green and a sliding white knob.
Switch {
    id: root

    indicator: Rectangle {
        objectName: "switchTrack"
        implicitWidth: DpiSettings.scaling(44)
        implicitHeight: DpiSettings.scaling(24)
        x: root.leftPadding
        y: (root.height - height) / 2
        radius: DpiSettings.scaling(12)
        color: root.checked ? Theme.colorGreen : Theme.colorIconSecondary

        Rectangle {
            objectName: "switchKnob"
            width: DpiSettings.scaling(20)
            height: DpiSettings.scaling(20)
            radius: DpiSettings.scaling(10)
            y: (parent.height - height) / 2
            x: root.checked ? parent.width - width - 2 : 2
            color: Theme.colorIconButton

            Behavior on x {
                NumberAnimation { duration: 100 }
            }
        }
    }

    contentItem: Label {
        leftPadding: root.indicator.width + DpiSettings.scaling(12)
        verticalAlignment: Text.AlignVCenter
        color: Theme.colorTextPrimary
        text: root.text
        textFormat: Text.PlainText
    }
}
