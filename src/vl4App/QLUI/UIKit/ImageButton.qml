import QtQuick
import vl4App

// Square icon button with an optional press tint and notification mark.
// `type` picks the fills, `size` the button and picture sizes.
Rectangle {
    id: root

    required property string source
    property string type: ""
    property string size: "m"
    property color enabledColor: Theme.colorBackgroundBasic
    property color pressedColor: Theme.colorBackgroundMain
    property color disabledColor: Theme.colorBackgroundBasic
    property real imageWidth: 0
    property real imageHeight: 0
    property bool coloredImage: false
    property color colorImage: Theme.colorBrand
    property int points: 0
    property string pointsType: "dot"
    property color pointsColor: Theme.colorRed
    // The light theme darkens the icon; a button over a picture that stays
    // dark in both themes (the sign-in background) keeps its own colours.
    property bool followsTheme: true

    signal clicked(var mouse)

    width: DpiSettings.scaling(48)
    height: DpiSettings.scaling(48)
    radius: DpiSettings.scaling(8)
    color: enabled ? (_mouseArea.containsPress ? pressedColor : enabledColor) : disabledColor

    Item {
        id: _holder
        objectName: "pictureHolder"
        width: root.imageWidth
        height: root.imageHeight
        x: root.width / 2 - width / 2
        y: root.height / 2 - height / 2

        Item {
            id: _picture
            anchors.fill: parent

            // No mipmaps: the icons are drawn at about their own size, and
            // making mipmaps costs a software renderer a shader compilation
            // of a few hundred milliseconds at the first icon on the screen.
            // No edge antialiasing either: the icons stand upright on whole
            // pixels, where it changes no pixel, and it needs a material of
            // its own.
            Image {
                id: _icon
                anchors.fill: parent
                source: root.source
                autoTransform: true
            }

            IconTint {
                id: _pressTint
                objectName: "pressTint"
                anchors.fill: _icon
                source: _icon
                color: root.colorImage
                visible: root.coloredImage && _mouseArea.containsPress
                enabled: visible
            }

            VLNotifyDot {
                objectName: "pointsMark"
                z: 50
                x: _icon.width - DpiSettings.scaling(7)
                y: DpiSettings.scaling(-2)
                type: root.pointsType
                points: root.points
                color: root.pointsColor
            }
        }

        // The light theme draws every icon in one dark colour; a disabled
        // button's icon in the disabled colour, so that it looks disabled.
        IconTint {
            objectName: "lightThemeOverlay"
            anchors.fill: _picture
            source: _picture
            color: root.enabled ? Theme.colorIconPrimary : Theme.colorTextDisable
            visible: !Theme.isDark && root.followsTheme
        }
    }

    MouseArea {
        id: _mouseArea
        width: root.width
        height: root.height
        cursorShape: Qt.PointingHandCursor
        onClicked: (mouse) => root.clicked(mouse)
    }

    StateGroup {
        id: _type
        state: ["primary", "primary-blue", "clear", "stroke-blue"].indexOf(root.type) >= 0 ? root.type : ""
        states: [
            State {
                name: "primary"
                PropertyChanges {
                    target: root
                    enabledColor: Theme.colorBackgroundPrimary
                    pressedColor: Theme.colorBackgroundSecondary
                    disabledColor: Theme.colorBackgroundAdditive
                }
            },
            State {
                name: "primary-blue"
                PropertyChanges {
                    target: root
                    enabledColor: Theme.colorBrand
                    pressedColor: Theme.colorBrandDark
                    disabledColor: Theme.colorBackgroundAdditive
                }
            },
            State {
                name: "clear"
                PropertyChanges {
                    target: root
                    enabledColor: "transparent"
                    pressedColor: "transparent"
                    disabledColor: "transparent"
                }
            },
            State {
                name: "stroke-blue"
                PropertyChanges {
                    target: root
                    enabledColor: "transparent"
                    pressedColor: "transparent"
                    disabledColor: "transparent"
                    coloredImage: true
                    colorImage: Theme.colorBrand
                }
            }
        ]
    }

    StateGroup {
        id: _size
        state: ["xl", "l", "m", "s", "xs", "xxs"].indexOf(root.size) >= 0 ? root.size : ""
        states: [
            State {
                name: "xl"
                PropertyChanges {
                    target: root
                    width: DpiSettings.scaling(64)
                    height: DpiSettings.scaling(64)
                    imageWidth: DpiSettings.scaling(24)
                    imageHeight: DpiSettings.scaling(24)
                }
            },
            State {
                name: "l"
                PropertyChanges {
                    target: root
                    width: DpiSettings.scaling(56)
                    height: DpiSettings.scaling(56)
                    imageWidth: DpiSettings.scaling(24)
                    imageHeight: DpiSettings.scaling(24)
                }
            },
            State {
                name: "m"
                PropertyChanges {
                    target: root
                    width: DpiSettings.scaling(48)
                    height: DpiSettings.scaling(48)
                }
            },
            State {
                name: "s"
                PropertyChanges {
                    target: root
                    width: DpiSettings.scaling(40)
                    height: DpiSettings.scaling(40)
                    imageWidth: DpiSettings.scaling(20)
                    imageHeight: DpiSettings.scaling(20)
                }
            },
            State {
                name: "xs"
                PropertyChanges {
                    target: root
                    width: DpiSettings.scaling(32)
                    height: DpiSettings.scaling(32)
                    imageWidth: DpiSettings.scaling(20)
                    imageHeight: DpiSettings.scaling(20)
                }
            },
            State {
                name: "xxs"
                PropertyChanges {
                    target: root
                    width: DpiSettings.scaling(20)
                    height: DpiSettings.scaling(20)
                    imageWidth: DpiSettings.scaling(20)
                    imageHeight: DpiSettings.scaling(20)
                }
            }
        ]
    }
}
