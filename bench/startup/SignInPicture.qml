import QtQuick
import QtQuick.Controls.Basic

// The startup benchmark's floor: the sign-in page's first frame as a still
// picture. The same window, the same kitchen picture decoded off the GUI
// thread, the same texts in the same font faces and sizes, the same icons
// and panels at the same places; no program behind any of it, and nothing
// the eye would not see (no input field, no bindings to a core). What the
// terminal takes beyond this is its own work: the core, the store, the
// models, the controls and the page's logic.
ApplicationWindow {
    id: window

    // Read by the first-frame report: the picture is on the screen.
    readonly property bool isSignInPageWhole: _picture.status !== Image.Loading

    x: Screen.virtualX + Math.max(0, (Screen.desktopAvailableWidth - width) / 2)
    y: Screen.virtualY + Math.max(0, (Screen.desktopAvailableHeight - height) / 2)
    width: Screen.desktopAvailableWidth > 0 ? Screen.desktopAvailableWidth : 1280
    height: Screen.desktopAvailableHeight > 0 ? Screen.desktopAvailableHeight : 776
    visible: true
    title: "floor"
    color: "#1D1D1D"

    component Caption: Text {
        textFormat: Text.PlainText
        color: "#FFFFFF"
        font.pixelSize: 16
    }

    Image {
        id: _picture
        anchors.fill: parent
        asynchronous: true
        fillMode: Image.PreserveAspectCrop
        source: "qrc:/icons/background.png"
    }

    Rectangle {
        anchors.fill: parent
        color: "#AA000000"
    }

    // The help card, its button, the logo and the version, bottom left.
    Column {
        id: _bottomColumn
        x: 40
        y: window.height - height - 40
        spacing: 20

        Image {
            width: 220
            height: 28
            fillMode: Image.PreserveAspectFit
            source: "qrc:/icons/logo/vl-logo-kitchen.svg"
        }

        Caption {
            font.pixelSize: 14
            font.weight: Font.Normal
            color: "#9DA4AE"
            text: "Версия приложения 2.0.0"
        }
    }

    Image {
        x: 40 + 6
        y: _bottomColumn.y - 32 - 24 + 6
        width: 20
        height: 20
        source: "qrc:/icons/question_white.svg"
    }

    Rectangle {
        x: 40
        y: _bottomColumn.y - 64 - 58
        width: 312
        height: 64
        radius: 12
        color: "#252525"

        Caption {
            x: 12
            y: 12
            width: 260
            height: 40
            font.pixelSize: 14
            font.weight: Font.DemiBold
            text: "Для вызова горячих клавиш нажмите\nи удерживайте Back Space"
        }

        Image {
            x: parent.width - width - 8
            y: 8
            width: 20
            height: 20
            source: "qrc:/icons/close-gray.svg"
        }
    }

    // The domain panel and the support footer, right.
    Column {
        width: 428
        height: Math.min(window.height - 16, 760)
        x: window.width - width - 8
        y: (window.height - height) / 2

        Rectangle {
            width: parent.width
            height: parent.height - 104
            radius: 12
            color: "#1D1D1D"

            Column {
                x: 24
                y: 24
                width: parent.width - 48
                spacing: 20

                Caption {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    font.bold: true
                    text: "Введите данные для входа"
                }

                Item { width: 1; height: 1 }

                Rectangle {
                    width: parent.width
                    height: 56
                    radius: 8
                    color: "#252525"

                    Image {
                        x: 16
                        anchors.verticalCenter: parent.verticalCenter
                        width: 20
                        height: 20
                        source: "qrc:/icons/home-gray.svg"
                    }

                    Caption {
                        x: 48
                        anchors.verticalCenter: parent.verticalCenter
                        color: "#9DA4AE"
                        text: "Домен"
                    }
                }

                Item { width: 1; height: 1 }

                Rectangle {
                    width: parent.width
                    height: 56
                    radius: 12
                    color: "#0A9BF5"

                    Caption {
                        anchors.centerIn: parent
                        font.pixelSize: 18
                        font.weight: Font.DemiBold
                        text: "Войти"
                    }
                }
            }

            Rectangle {
                x: 24
                y: parent.height - height - 24
                width: parent.width - 48
                height: 48
                radius: 8
                color: "#252525"

                Row {
                    x: 12
                    height: parent.height
                    spacing: 8

                    Image {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 18
                        height: 18
                        source: "qrc:/icons/globe-gray.svg"
                    }

                    Caption {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 428 - 48 - 78
                        text: "Русский"
                    }

                    Image {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 20
                        height: 20
                        source: "qrc:/icons/arrow-forward-white.svg"
                    }
                }
            }
        }

        Item {
            width: parent.width
            height: 104

            Rectangle {
                width: parent.width
                height: 24
                radius: 12
                color: "#333333"
            }

            Rectangle {
                y: 1
                width: parent.width
                height: parent.height
                radius: 12
                color: "#1D1D1D"
            }

            Caption {
                x: 24
                y: 24
                font.pixelSize: 14
                font.weight: 400
                color: "#9DA4AE"
                text: "Телефон поддержки"
            }

            Caption {
                x: 24
                y: 52
                font.pixelSize: 24
                font.weight: Font.DemiBold
                text: "8 800 000-00-00"
            }

            Image {
                x: parent.width - width - 24
                y: (parent.height - height) / 2
                width: 24
                height: 24
                source: "qrc:/icons/logout-gray.svg"
            }
        }
    }
}
