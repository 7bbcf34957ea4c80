import QtQuick
import QtQuick.Controls.Basic
import vl4App

// Pill-shaped status badge: optional icons around a text, white on a fill
// chosen by `type`, sized by `size` (also reachable as `view`). On the
// "system" fill (the page's own background) they take the primary text
// colour, since white would not show on the light theme's background.
Rectangle {
    id: root

    property string type: "secondary"
    property string size: "l"
    property alias view: root.size
    property string beforeIcon: ""
    property string afterIcon: ""
    property string text: "Badges"
    property int iconSize: DpiSettings.scaling(24)
    property int pixelSize: DpiSettings.scaling(18)
    property int spacing: DpiSettings.scaling(12)
    property int margin: DpiSettings.scaling(24)
    readonly property real contentWidth: 2 * margin + _row.width
    // Above 0: the badge is at most this wide and its text is cut at its end.
    property real maxWidth: 0
    readonly property bool isTextElided: _label.truncated
    readonly property color textColor: type === "system" ? Theme.colorTextPrimary : Theme.colorTextButton

    width: contentWidth
    radius: height / 2
    border.width: 0
    border.color: Theme.colorBrand
    color: Theme.colorBrand

    Row {
        id: _row
        x: (root.width - width) / 2
        y: (root.height - height) / 2
        spacing: root.spacing

        Item {
            width: root.iconSize
            height: root.iconSize
            anchors.verticalCenter: parent.verticalCenter
            visible: root.beforeIcon !== ""

            Image {
                id: _beforeImage
                anchors.fill: parent
                source: root.beforeIcon
                fillMode: Image.PreserveAspectFit
                visible: false
            }
            IconTint {
                anchors.fill: _beforeImage
                source: _beforeImage
                color: root.textColor
            }
        }

        Label {
            id: _label
            objectName: "badgeText"
            width: root.maxWidth > 0
                   ? Math.max(0, Math.min(implicitWidth, root.maxWidth - 2 * root.margin
                                          - (root.beforeIcon !== "" ? root.iconSize + root.spacing : 0)
                                          - (root.afterIcon !== "" ? root.iconSize + root.spacing : 0)))
                   : implicitWidth
            elide: Text.ElideRight
            font.pixelSize: root.pixelSize
            color: root.textColor
            text: root.text
            textFormat: Text.PlainText
        }

        Item {
            width: root.iconSize
            height: root.iconSize
            anchors.verticalCenter: parent.verticalCenter
            visible: root.afterIcon !== ""

            Image {
                id: _afterImage
                anchors.fill: parent
                source: root.afterIcon
                fillMode: Image.PreserveAspectFit
                visible: false
            }
            IconTint {
                anchors.fill: _afterImage
                source: _afterImage
                color: root.textColor
            }
        }
    }

    StateGroup {
        state: ["secondary", "attention", "system", "selected"].indexOf(root.type) >= 0 ? root.type : ""
        states: [
            State { name: "secondary"; PropertyChanges { target: root; color: Theme.colorStatusReady } },
            State { name: "attention"; PropertyChanges { target: root; color: Theme.colorStatusAttention } },
            State { name: "system"; PropertyChanges { target: root; color: Theme.colorBackgroundMain } },
            State { name: "selected"; PropertyChanges { target: root; color: Theme.colorSelected } }
        ]
    }

    StateGroup {
        state: ["l", "m", "s", "xs"].indexOf(root.size) >= 0 ? root.size : ""
        states: [
            State {
                name: "l"
                PropertyChanges {
                    target: root
                    height: DpiSettings.scaling(32)
                    iconSize: DpiSettings.scaling(16)
                    pixelSize: DpiSettings.scaling(14)
                    spacing: DpiSettings.scaling(6)
                    margin: DpiSettings.scaling(12)
                }
            },
            State {
                name: "m"
                PropertyChanges {
                    target: root
                    height: DpiSettings.scaling(24)
                    iconSize: DpiSettings.scaling(12)
                    pixelSize: DpiSettings.scaling(12)
                    spacing: DpiSettings.scaling(4)
                    margin: DpiSettings.scaling(12)
                }
            },
            State {
                name: "s"
                PropertyChanges {
                    target: root
                    height: DpiSettings.scaling(16)
                    iconSize: DpiSettings.scaling(12)
                    pixelSize: DpiSettings.scaling(10)
                    spacing: DpiSettings.scaling(4)
                    margin: DpiSettings.scaling(8)
                }
            },
            State {
                name: "xs"
                PropertyChanges {
                    target: root
                    height: DpiSettings.scaling(12)
                    iconSize: DpiSettings.scaling(12)
                    pixelSize: DpiSettings.scaling(10)
                    spacing: DpiSettings.scaling(4)
                    margin: DpiSettings.scaling(8)
                }
            }
        ]
    }
}
