import QtQuick
import QtQuick.Controls.Basic
import vl4App

// Domain panel of the sign-in page: the domain field, the sign-in button, the
// busy indicator, the status lines and the language row.
Rectangle {
    id: root

    property alias domain: _domainInput.text
    property string statusText: ""
    // An error shows in red; other news (the registration request sent) not.
    property bool statusIsError: true
    property string advAuthStatusText: ""
    readonly property alias domainInput: _domainInput
    property bool isLoading: false
    property string language: ""

    signal signInClicked()
    signal selectLanguageClicked()

    function reset() {
        _domainInput.isError = false
    }

    radius: DpiSettings.scaling(12)
    color: Theme.colorBackgroundPrimary

    // The status lines wrap anywhere (a long domain has no space to break
    // at) and end above the language row, cut at their end: how many lines
    // each may have.
    FontMetrics {
        id: _statusMetrics
        font.pixelSize: DpiSettings.scaling(16)
    }
    readonly property int _statusRoom: Math.max(0, _languageRow.y - DpiSettings.scaling(12) - _mainColumn.y
                                                - _statusLines.y)
    readonly property int _statusLineCount: Math.max(1, Math.floor(_statusRoom / Math.max(1, _statusMetrics.height)))

    Column {
        id: _mainColumn
        anchors.horizontalCenter: parent.horizontalCenter
        y: DpiSettings.scaling(24)
        width: root.width - DpiSettings.scaling(48)
        spacing: DpiSettings.scaling(20)

        Label {
            objectName: "domainTitle"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            font.pixelSize: DpiSettings.scaling(16)
            font.bold: true
            color: Theme.colorTextPrimary
            text: qsTr("Введите данные для входа")
            textFormat: Text.PlainText
        }

        Item { width: 1; height: 1 }

        VLTextInput {
            id: _domainInput
            objectName: "domainInput"
            width: parent.width
            enabled: !root.isLoading
            placeholderText: qsTr("Домен")
            footerText: qsTr("Обязательное поле")
            backgroundColor: Theme.colorBackgroundSecondary
            beforeIcon: "qrc:/icons/home-gray.svg"
            afterIcon: text.trim() !== "" ? "qrc:/icons/exit-white.svg" : ""
            textField.inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText | Qt.ImhUrlCharactersOnly

            onAfterIconClicked: _domainInput.reset()
        }

        Connections {
            target: _domainInput.textField
            function onAccepted() { root.signInClicked() }
        }

        Item { width: 1; height: DpiSettings.scaling(1) }

        TextButton {
            objectName: "signInButton"
            width: parent.width
            type: "primary"
            size: "l"
            text: qsTr("Войти")
            enabled: !root.isLoading
            onClicked: root.signInClicked()
        }

        Item { width: 1; height: 1 }

        VLWaiter {
            objectName: "domainWaiter"
            anchors.horizontalCenter: parent.horizontalCenter
            width: DpiSettings.scaling(60)
            height: DpiSettings.scaling(60)
            visible: root.isLoading
        }

        Column {
            id: _statusLines
            objectName: "statusLines"
            width: parent.width
            spacing: DpiSettings.scaling(12)
            visible: root.statusText !== ""

            Label {
                objectName: "statusText"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                maximumLineCount: _advStatus.visible ? Math.max(1, root._statusLineCount - 3) : root._statusLineCount
                elide: Text.ElideRight
                font.pixelSize: DpiSettings.scaling(16)
                font.weight: Font.Normal
                color: root.statusIsError ? Theme.colorRed : Theme.colorTextPrimary
                text: root.statusText
                textFormat: Text.PlainText
            }

            Label {
                id: _advStatus
                objectName: "advStatusText"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                maximumLineCount: 2
                elide: Text.ElideRight
                font.pixelSize: DpiSettings.scaling(16)
                font.weight: Font.Normal
                color: Theme.colorTextSecondary
                text: root.advAuthStatusText
                textFormat: Text.PlainText
                visible: text !== ""
            }
        }
    }

    Rectangle {
        id: _languageRow
        objectName: "languageRow"
        x: DpiSettings.scaling(24)
        y: root.height - height - DpiSettings.scaling(24)
        width: root.width - DpiSettings.scaling(48)
        height: DpiSettings.scaling(48)
        radius: DpiSettings.scaling(8)
        color: Theme.colorBackgroundSecondary

        Row {
            x: DpiSettings.scaling(12)
            height: parent.height
            spacing: DpiSettings.scaling(8)

            Image {
                anchors.verticalCenter: parent.verticalCenter
                width: DpiSettings.scaling(18)
                height: DpiSettings.scaling(18)
                source: "qrc:/icons/globe-gray.svg"
            }

            Label {
                objectName: "languageText"
                anchors.verticalCenter: parent.verticalCenter
                width: root.width - DpiSettings.scaling(48) - DpiSettings.scaling(78)
                elide: Text.ElideRight
                font.pixelSize: DpiSettings.scaling(16)
                font.weight: Font.Normal
                color: Theme.colorTextPrimary
                text: root.language
                textFormat: Text.PlainText
            }

            Image {
                anchors.verticalCenter: parent.verticalCenter
                width: DpiSettings.scaling(20)
                height: DpiSettings.scaling(20)
                source: "qrc:/icons/arrow-forward-white.svg"
            }
        }

        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: root.selectLanguageClicked()
        }
    }
}
