import QtQuick
import vl4App

// One fiscal register of the register list as an expandable card: name,
// model, legal entity and connection state in the header line; the register
// actions and seventeen lines of device information in the body, led by the
// receipts a person must check on the register ("Проверьте кассу") when
// there are any (their count is on the header line too). Every text
// that comes from the register is shown as plain text; long ones are cut in
// the header and wrap in the body.
Item {
    id: root

    required property string uuid
    required property string name
    required property string type
    required property bool isConnected
    required property bool isBusy
    required property string legalEntityName
    required property string deviceModel
    required property string serialNumber
    required property string configurationVersion
    required property string ffdVersion
    required property string firmwareVersion
    required property var receiptLineLength
    required property var receiptLineLengthPix
    required property string fnNumber
    required property string fnFfdVersion
    required property bool fnContainsKeysUpdaterServerUri
    required property string fnLivePhase
    required property var fnNumberOfRegistrations
    required property var fnRegistrationsRemaining
    required property var fnValidityDate
    required property string fnVersion
    required property bool fnCriticalError
    required property bool fnMemoryOverflow
    required property bool fnNeedReplacement
    required property bool fnOfdTimeout
    required property bool fnResourceExhausted
    required property string fnStateDescription
    required property string shiftStateName
    required property var modelCode
    required property string registrationNumber
    required property string ofdName
    required property var lastSuccessConnectionAt
    required property var notSentCount
    required property string networkError
    required property string ofdError
    required property string fnError
    required property bool isTestRegister
    required property string checkReceipts
    required property int checkCount
    required property int index

    property bool isFullShow: false
    readonly property bool isShiftOpen: shiftStateName === "opened" || shiftStateName === "expired"
    readonly property int shortHeight: DpiSettings.scaling(44)

    // The seventeen information lines: key, value and the value's colour,
    // after what a person must know first (a stand-in register, receipts to check).
    readonly property var infoModel: (isTestRegister ? [
        { "key": qsTr("Тестовая ККТ"), "value": qsTr("Фискальные документы не создаются"), "color": Theme.colorRed }
    ] : []).concat(checkReceipts === "" ? [] : [
        { "key": qsTr("Проверьте кассу"), "value": checkReceipts, "color": Theme.colorRed }
    ]).concat([
        { "key": qsTr("Состояние смены"), "value": textOf(shiftStateNameFormat(shiftStateName)),
          "color": shiftStateName === "expired" ? Theme.colorRed : Theme.colorTextPrimary },
        { "key": qsTr("Заводской номер ККТ"), "value": textOf(serialNumber) },
        { "key": qsTr("Номер фискального накопителя"), "value": textOf(fnNumber) },
        { "key": qsTr("Версия фискального накопителя"), "value": textOf(fnVersion) },
        { "key": qsTr("Версия конфигурации ККТ"), "value": textOf(configurationVersion) },
        { "key": qsTr("Версия ФФД"), "value": textOf(ffdVersion) },
        { "key": qsTr("Версия ФФД фискального накопителя"), "value": textOf(fnFfdVersion) },
        { "key": qsTr("Количество проведенных регистраций"), "value": textOf(fnNumberOfRegistrations) },
        { "key": qsTr("Количество оставшихся регистраций"), "value": textOf(fnRegistrationsRemaining) },
        { "key": qsTr("Срок действия фискального накопителя"), "value": dateText(fnValidityDate) },
        { "key": qsTr("Регистрационный номер"), "value": textOf(registrationNumber) },
        { "key": qsTr("ОФД"), "value": textOf(ofdName) },
        { "key": qsTr("Последнее соединение с ОФД"), "value": dateText(lastSuccessConnectionAt) },
        { "key": qsTr("Количество неотправленных документов"), "value": textOf(notSentCount) },
        { "key": qsTr("Ошибки сети"), "value": textOf(networkError) },
        { "key": qsTr("Ошибки ОФД"), "value": textOf(ofdError) },
        { "key": qsTr("Ошибки ФН"), "value": textOf(fnError) }
    ])

    signal editClicked(string uuid)
    signal removeClicked(string uuid)
    signal openShiftClicked()
    signal ofdDiagnosticsClicked()
    signal closeShiftClicked()
    signal xReportClicked()
    signal massOperationClicked()
    signal syncTime()

    function shiftStateNameFormat(state) {
        switch (state) {
        case "opened":
            return qsTr("Открыта")
        case "closed":
            return qsTr("Закрыта")
        case "expired":
            return qsTr("Смена истекла")
        default:
            return state
        }
    }

    // A value the register did not give (none, empty, or the count -1 the
    // driver keeps for "not read") shows as a dash, never as a number.
    function textOf(value) {
        if (value === undefined || value === null || String(value) === "" || Number(value) === -1)
            return "—"
        return String(value)
    }

    // Unix seconds as local "hh:mm dd.MM.yyyy"; a dash for no time (0 is
    // not a date the register gave).
    function dateText(seconds) {
        const number = Number(seconds)
        if (isNaN(number) || number <= 0)
            return "—"
        return Qt.formatDateTime(new Date(number * 1000), "hh:mm dd.MM.yyyy")
    }

    width: parent ? parent.width : 0
    height: isFullShow ? shortHeight + _body.height : shortHeight
    clip: true

    Behavior on height {
        NumberAnimation { duration: 250; easing.type: Easing.Linear }
    }

    // The header line.
    MouseArea {
        objectName: "kktHeaderArea"
        width: root.width
        height: root.shortHeight
        cursorShape: Qt.PointingHandCursor
        onClicked: root.isFullShow = !root.isFullShow
    }

    Row {
        id: _leftRow
        objectName: "kktLeftRow"
        x: 0
        width: Math.max(0, root.width - DpiSettings.scaling(150))
        height: root.shortHeight

        // What is left for the name and the model once the fixed parts and
        // the badges are placed.
        readonly property real textRoom: Math.max(0, width - DpiSettings.scaling(8 + 20 + 8 + 16 + 16 + 16)
                                                  - (_legalBadge.visible ? _legalBadge.width : 0)
                                                  - _connectionBadge.width
                                                  - (_checkBadge.visible ? _checkBadge.width + DpiSettings.scaling(16) : 0)
                                                  - (_testBadge.visible ? _testBadge.width + DpiSettings.scaling(16) : 0))

        Item { width: DpiSettings.scaling(8); height: 1 }
        Image {
            anchors.verticalCenter: parent.verticalCenter
            width: DpiSettings.scaling(20)
            height: DpiSettings.scaling(20)
            source: "qrc:/icons/terminal-gray.svg"
            sourceSize: Qt.size(width, height)
        }
        Item { width: DpiSettings.scaling(8); height: 1 }
        Text {
            id: _name
            objectName: "kktName"
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, _leftRow.textRoom * (_model.text === "" ? 1 : 0.6))
            text: root.name
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            font.pixelSize: DpiSettings.scaling(16)
            font.bold: true
            color: Theme.colorTextPrimary
        }
        Item { width: DpiSettings.scaling(16); height: 1 }
        Text {
            id: _model
            objectName: "kktModel"
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, Math.max(0, _leftRow.textRoom - _name.width))
            text: root.deviceModel
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            font.pixelSize: DpiSettings.scaling(14)
            font.bold: true
            color: Theme.colorTextPrimary
        }
        Item {
            id: _flexSpacer
            width: Math.max(DpiSettings.scaling(16), _leftRow.width - x
                            - (_legalBadge.visible ? _legalBadge.width + DpiSettings.scaling(16) : 0)
                            - _connectionBadge.width
                            - (_checkBadge.visible ? _checkBadge.width + DpiSettings.scaling(16) : 0)
                            - (_testBadge.visible ? _testBadge.width + DpiSettings.scaling(16) : 0))
            height: 1
        }
        VLBadge {
            id: _legalBadge
            objectName: "legalEntityBadge"
            anchors.verticalCenter: parent.verticalCenter
            size: "m"
            type: "info"
            // What the state badges leave, at most three tenths of the row;
            // where they leave too little the legal entity stays on the form.
            readonly property real room: Math.min(_leftRow.width * 0.3,
                                                  _leftRow.width - DpiSettings.scaling(8 + 20 + 8 + 16 + 16 + 16 + 40)
                                                  - _connectionBadge.width
                                                  - (_checkBadge.visible ? _checkBadge.width + DpiSettings.scaling(16) : 0)
                                                  - (_testBadge.visible ? _testBadge.width + DpiSettings.scaling(16) : 0))
            maxWidth: Math.max(DpiSettings.scaling(48), room)
            visible: root.legalEntityName !== "" && room >= DpiSettings.scaling(48) && root.legalEntityName !== ""
            text: root.legalEntityName
        }
        Item { width: DpiSettings.scaling(16); height: 1; visible: _legalBadge.visible }
        // Receipts waiting for a person's check, seen without opening the card.
        VLBadge {
            id: _checkBadge
            objectName: "checkCountBadge"
            anchors.verticalCenter: parent.verticalCenter
            size: "m"
            type: "attention"
            visible: root.checkCount > 0
            text: qsTr("Проверьте кассу: %1").arg(root.checkCount)
        }
        Item { width: DpiSettings.scaling(16); height: 1; visible: _checkBadge.visible }
        VLBadge {
            id: _connectionBadge
            objectName: "connectionBadge"
            anchors.verticalCenter: parent.verticalCenter
            size: "m"
            type: root.isConnected ? "secondary" : "attention"
            text: root.isConnected ? qsTr("Подключен") : qsTr("Не подключен")
        }
        // The terminal's stand-in register: nothing it does is fiscal (the
        // body's first line says so in full; the badge stays short enough to
        // be read whole).
        Item { width: DpiSettings.scaling(16); height: 1; visible: _testBadge.visible }
        VLBadge {
            id: _testBadge
            objectName: "testRegisterBadge"
            anchors.verticalCenter: parent.verticalCenter
            size: "m"
            type: "attention"
            visible: root.isTestRegister
            text: qsTr("Тестовая ККТ")
        }
    }

    Row {
        objectName: "kktRightRow"
        anchors.right: parent.right
        anchors.rightMargin: DpiSettings.scaling(8)
        height: root.shortHeight

        ImageButton {
            objectName: "editButton"
            anchors.verticalCenter: parent.verticalCenter
            size: "xs"
            source: Theme.isDark ? "qrc:/icons/pen-white.svg" : "qrc:/icons/pen-gray.svg"
            onClicked: root.editClicked(root.uuid)
        }
        ImageButton {
            objectName: "removeButton"
            anchors.verticalCenter: parent.verticalCenter
            size: "xs"
            source: Theme.isDark ? "qrc:/icons/trash-white.svg" : "qrc:/icons/trash-gray.svg"
            onClicked: root.removeClicked(root.uuid)
        }
        Item {
            width: DpiSettings.scaling(32)
            height: parent.height

            Image {
                objectName: "expandArrow"
                anchors.centerIn: parent
                width: DpiSettings.scaling(24)
                height: DpiSettings.scaling(24)
                source: "qrc:/icons/arrow-down-blue.svg"
                sourceSize: Qt.size(width, height)
                mipmap: true
                antialiasing: true
                rotation: root.isFullShow ? 180 : 0

                Behavior on rotation {
                    NumberAnimation { duration: 150 }
                }
            }
        }
    }

    VLDivider {
        y: root.shortHeight - 1
        width: root.width
        height: 1
    }

    Column {
        id: _body
        objectName: "kktBody"
        x: DpiSettings.scaling(8)
        y: root.shortHeight
        width: Math.max(0, root.width - DpiSettings.scaling(16))

        Item { width: 1; height: DpiSettings.scaling(8) }

        Flow {
            objectName: "kktActions"
            width: parent.width
            spacing: DpiSettings.scaling(8)

            TextButton {
                objectName: "openShiftButton"
                size: "xs"
                type: "secondary"
                visible: !root.isShiftOpen
                text: qsTr("Открыть смену")
                onClicked: root.openShiftClicked()
            }
            TextButton {
                objectName: "closeShiftButton"
                size: "xs"
                type: "attention"
                visible: root.isShiftOpen
                text: qsTr("Закрыть смену")
                onClicked: root.closeShiftClicked()
            }
            TextButton {
                objectName: "ofdDiagnosticsButton"
                size: "xs"
                type: "primary"
                text: qsTr("Диагностика ОФД")
                onClicked: root.ofdDiagnosticsClicked()
            }
            TextButton {
                objectName: "xReportButton"
                size: "xs"
                type: "primary"
                text: qsTr("X-отчет")
                onClicked: root.xReportClicked()
            }
            TextButton {
                objectName: "massOperationButton"
                size: "xs"
                type: "primary"
                text: qsTr("Массовые операции")
                onClicked: root.massOperationClicked()
            }
            TextButton {
                objectName: "syncTimeButton"
                size: "xs"
                type: "secondary"
                visible: !root.isShiftOpen
                text: qsTr("Синхронизировать время")
                onClicked: root.syncTime()
            }
        }

        Item { width: 1; height: DpiSettings.scaling(8) }

        Repeater {
            model: root.infoModel

            delegate: Item {
                id: _line

                required property var modelData
                required property int index

                objectName: "infoLine" + (index + 1)
                width: _body.width
                height: Math.max(_key.implicitHeight, _value.implicitHeight) + DpiSettings.scaling(24)

                Text {
                    id: _key
                    objectName: "infoKey"
                    y: DpiSettings.scaling(12)
                    width: Math.min(DpiSettings.scaling(400), _line.width / 2)
                    text: _line.modelData.key
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.pixelSize: DpiSettings.scaling(14)
                    color: Theme.colorTextSecondary
                }
                Text {
                    id: _value
                    objectName: "infoValue"
                    x: _key.width
                    y: DpiSettings.scaling(12)
                    width: Math.max(0, _line.width - _key.width)
                    height: _line.height - DpiSettings.scaling(24)
                    verticalAlignment: Text.AlignVCenter
                    text: _line.modelData.value === undefined || _line.modelData.value === null
                          ? "" : String(_line.modelData.value)
                    textFormat: Text.PlainText
                    wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                    font.pixelSize: DpiSettings.scaling(14)
                    color: _line.modelData.color !== undefined ? _line.modelData.color : Theme.colorTextPrimary
                }
                VLDivider {
                    y: _line.height - 1
                    width: _line.width
                    height: 1
                }
            }
        }
    }
}
