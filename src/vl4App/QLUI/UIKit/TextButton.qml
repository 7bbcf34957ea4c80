import QtQuick
import QtQuick.Controls.Basic
import vl4App

// Push button with a text between two optional icons. `type` picks the colour
// variant and `size` the size step; both are states that override values set
// on an instance.
Rectangle {
    id: root

    property string type: "primary"
    property string size: "l"
    property string text: "Button"
    property string beforeIcon: ""
    property string afterIcon: ""
    property string afterText: ""
    property string fontFamily: "Onest"
    property int fontWeight: 700
    property color enabledColor: Theme.colorBrand
    property color pressedColor: Theme.colorBrandDark
    property color disabledColor: Theme.colorBackgroundAdditive
    property color enabledBorderColor: Theme.colorBrand
    property color disabledBorderColor: "#717171"
    property color enabledTextColor: Theme.colorTextButton
    property color pressedTextColor: Theme.colorTextButton
    property color disabledTextColor: Theme.colorTextDisable
    property int iconSize: DpiSettings.scaling(24)
    property int pixelSize: DpiSettings.scaling(18)
    property int spacing: DpiSettings.scaling(12)
    property int margin: DpiSettings.scaling(24)
    readonly property real contentWidth: 2 * margin + _itemsRow.width

    readonly property color _textColor: enabled ? (_mouseArea.containsPress ? pressedTextColor : enabledTextColor)
                                                : disabledTextColor

    signal clicked()

    width: contentWidth
    radius: DpiSettings.scaling(12)
    color: enabled ? (_mouseArea.containsPress ? pressedColor : enabledColor) : disabledColor
    border.width: 0
    border.color: enabled ? enabledBorderColor : disabledBorderColor
    activeFocusOnTab: true

    Row {
        id: _itemsRow
        x: root.width / 2 - width / 2
        y: root.height / 2 - height / 2
        spacing: root.spacing

        Item {
            id: _leftImageItem
            width: root.iconSize
            height: root.iconSize
            y: (_itemsRow.height - height) / 2
            visible: root.beforeIcon !== ""

            Image {
                id: _leftIcon
                anchors.fill: parent
                fillMode: Image.PreserveAspectFit
                source: root.beforeIcon
                visible: false
            }
            IconTint {
                anchors.fill: _leftIcon
                source: _leftIcon
                color: root._textColor
            }
        }

        Label {
            id: _buttonText
            objectName: "buttonText"
            font.pixelSize: root.pixelSize
            font.family: root.fontFamily
            font.weight: root.fontWeight
            color: root._textColor
            text: root.text
            textFormat: Text.PlainText
        }

        Item {
            id: _rightImageItem
            width: root.iconSize
            height: root.iconSize
            y: (_itemsRow.height - height) / 2
            visible: root.afterIcon !== ""

            Image {
                id: _rightIcon
                anchors.fill: parent
                fillMode: Image.PreserveAspectFit
                source: root.afterIcon
                visible: false
            }
            IconTint {
                anchors.fill: _rightIcon
                source: _rightIcon
                color: root._textColor
            }
        }
    }

    Label {
        objectName: "afterTextLabel"
        x: root.width - width - DpiSettings.scaling(16)
        height: root.height
        verticalAlignment: Text.AlignVCenter
        font.pixelSize: DpiSettings.scaling(16)
        font.weight: Font.Medium
        color: Theme.colorTextPrimary
        text: root.afterText
        textFormat: Text.PlainText
    }

    MouseArea {
        id: _mouseArea
        width: root.width
        height: root.height
        cursorShape: Qt.PointingHandCursor
        onClicked: {
            root.forceActiveFocus()
            root.clicked()
        }
    }

    StateGroup {
        id: _type
        state: ["primary", "secondary", "ghost", "stroke", "clear-white", "clear", "attention", "warning",
                "attention-stroke", "system"].indexOf(root.type) >= 0 ? root.type : ""
        states: [
            State {
                name: "primary"
                PropertyChanges {
                    target: root
                    enabledColor: Theme.colorBrand
                    pressedColor: Theme.colorBrandDark
                    disabledColor: Theme.colorBackgroundAdditive
                    enabledTextColor: Theme.colorTextButton
                    pressedTextColor: Theme.colorTextButton
                    disabledTextColor: Theme.colorTextDisable
                }
            },
            State {
                name: "secondary"
                PropertyChanges {
                    target: root
                    enabledColor: Theme.colorGreen
                    pressedColor: Theme.colorGreenDark
                    disabledColor: Theme.colorBackgroundAdditive
                    enabledTextColor: Theme.colorTextButton
                    pressedTextColor: Theme.colorTextButton
                    disabledTextColor: Theme.colorTextDisable
                }
            },
            State {
                name: "ghost"
                PropertyChanges {
                    target: root
                    enabledColor: Theme.colorBackgroundSecondary
                    pressedColor: Theme.colorBrand
                    disabledColor: "#EBEDF4"
                    enabledTextColor: Theme.colorBrand
                    pressedTextColor: Theme.colorBrand
                    disabledTextColor: Theme.colorTextDisable
                }
            },
            State {
                name: "stroke"
                PropertyChanges {
                    target: root
                    enabledColor: "transparent"
                    pressedColor: Theme.colorBrand
                    disabledColor: "transparent"
                    enabledTextColor: Theme.colorBrand
                    pressedTextColor: Theme.colorTextButton
                    disabledTextColor: Theme.colorBackgroundAdditive
                    enabledBorderColor: Theme.colorBrand
                    disabledBorderColor: Theme.colorBackgroundAdditive
                    border.width: 1
                }
            },
            State {
                name: "clear-white"
                PropertyChanges {
                    target: root
                    enabledColor: "transparent"
                    pressedColor: "transparent"
                    disabledColor: "transparent"
                    enabledTextColor: Theme.colorTextSecondary
                    pressedTextColor: Theme.colorTextSecondary
                    disabledTextColor: Theme.colorTextDisable
                }
            },
            State {
                name: "clear"
                PropertyChanges {
                    target: root
                    enabledColor: "transparent"
                    pressedColor: "transparent"
                    disabledColor: "transparent"
                    enabledTextColor: Theme.colorBrand
                    pressedTextColor: Theme.colorBrandDark
                    disabledTextColor: "#404040"
                }
            },
            State {
                name: "attention"
                PropertyChanges {
                    target: root
                    enabledColor: Theme.colorRed
                    pressedColor: Theme.colorRedDark
                    disabledColor: Theme.colorBackgroundAdditive
                    enabledTextColor: Theme.colorTextButton
                    pressedTextColor: Theme.colorTextButton
                    disabledTextColor: Theme.colorTextDisable
                    enabledBorderColor: "transparent"
                    disabledBorderColor: "transparent"
                }
            },
            State {
                name: "warning"
                PropertyChanges {
                    target: root
                    enabledColor: Theme.colorOrange
                    pressedColor: Theme.colorOrangeDark
                    disabledColor: Theme.colorBackgroundAdditive
                    enabledTextColor: Theme.colorTextButton
                    pressedTextColor: Theme.colorTextButton
                    disabledTextColor: Theme.colorTextDisable
                    enabledBorderColor: "transparent"
                    disabledBorderColor: "transparent"
                }
            },
            State {
                name: "attention-stroke"
                PropertyChanges {
                    target: root
                    enabledColor: "transparent"
                    pressedColor: Theme.colorRed
                    disabledColor: Theme.colorBackgroundAdditive
                    enabledTextColor: Theme.colorRed
                    pressedTextColor: Theme.colorTextButton
                    disabledTextColor: Theme.colorTextDisable
                    enabledBorderColor: Theme.colorRed
                    disabledBorderColor: Theme.colorBackgroundAdditive
                    border.width: 1
                }
            },
            State {
                name: "system"
                PropertyChanges {
                    target: root
                    enabledColor: Theme.colorBackgroundAdditive
                    pressedColor: Theme.colorBackgroundAdditive
                    disabledColor: Theme.colorBackgroundAdditive
                    enabledTextColor: Theme.colorTextButton
                    pressedTextColor: Theme.colorTextButton
                    disabledTextColor: Theme.colorTextDisable
                }
            }
        ]
    }

    StateGroup {
        id: _size
        state: ["l", "m", "s", "xs"].indexOf(root.size) >= 0 ? root.size : ""
        states: [
            State {
                name: "l"
                PropertyChanges {
                    target: root
                    height: DpiSettings.scaling(56)
                    iconSize: DpiSettings.scaling(24)
                    pixelSize: DpiSettings.scaling(18)
                    spacing: DpiSettings.scaling(12)
                    margin: DpiSettings.scaling(24)
                }
            },
            State {
                name: "m"
                PropertyChanges {
                    target: root
                    height: DpiSettings.scaling(48)
                    iconSize: DpiSettings.scaling(20)
                    pixelSize: DpiSettings.scaling(16)
                    spacing: DpiSettings.scaling(12)
                    margin: DpiSettings.scaling(20)
                }
            },
            State {
                name: "s"
                PropertyChanges {
                    target: root
                    height: DpiSettings.scaling(40)
                    iconSize: DpiSettings.scaling(18)
                    pixelSize: DpiSettings.scaling(14)
                    spacing: DpiSettings.scaling(8)
                    margin: DpiSettings.scaling(16)
                }
            },
            State {
                name: "xs"
                PropertyChanges {
                    target: root
                    height: DpiSettings.scaling(32)
                    iconSize: DpiSettings.scaling(16)
                    pixelSize: DpiSettings.scaling(12)
                    spacing: DpiSettings.scaling(8)
                    margin: DpiSettings.scaling(12)
                }
            }
        ]
    }
}
