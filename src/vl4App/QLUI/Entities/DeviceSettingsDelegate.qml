import QtQuick
import QtQuick.Controls.Basic
import vl4App

// One row of a device settings form: the item's title and the editor that
// fits its value (check box, combo box, text field or file picker). It never
// writes the model: a committed value leaves through `bodyInputed`.
Item {
    id: root

    property string title: ""
    property var titleLevel: 0
    property var fieldType: ""
    property var fieldOptions: []
    property var body
    property var additionalData
    property string error: ""
    // The tree's hint for the item (what to type, what a choice means),
    // shown under the editor.
    property string comment: ""
    readonly property bool hintShown: comment !== "" && !isTitle
    property string componentType: ""
    property bool isTitle: false
    property bool isRequired: false
    property bool isLoading: false
    property bool onlyVariants: false

    property var fileName: body

    // "none", "checkbox", "combobox", "emptychoice", "filepicker" or
    // "textfield". A value chosen from a list that has nothing in it gets a
    // note that says so, not a field whose text could never be saved.
    readonly property string editorKind: {
        if (isTitle)
            return "none"
        if (fieldType === "bool")
            return "checkbox"
        if (fieldOptions && fieldOptions.length > 0)
            return "combobox"
        if (onlyVariants || DeviceSettingFields.isChoiceOnly(title))
            return "emptychoice"
        if (fieldType === "qlonglong" || fieldType === "int" || fieldType === "QString")
            return componentType === "filePicker" ? "filepicker" : "textfield"
        return "none"
    }
    // The error of the last check marks the field until the user changes
    // its value (the next check may bring it back).
    property bool _errorAnswered: false
    readonly property bool hasError: error !== "" && !_errorAnswered
    // The width left for the editor beside the title.
    readonly property real editorRoom: Math.max(0, width - DpiSettings.scaling(250) - DpiSettings.scaling(16))
    readonly property alias titleLabel: _title
    readonly property Item editor: _editorLoader.item

    signal bodyInputed(var value)

    onErrorChanged: _errorAnswered = false
    onBodyInputed: _errorAnswered = true

    // The bare name of a picked file's URL.
    function fileNameOf(url) {
        const parts = String(url).split("/")
        const last = parts[parts.length - 1]
        const pieces = last.split("\\")
        return pieces[pieces.length - 1]
    }

    function filePicked(url) {
        root.fileName = fileNameOf(url)
        let path = String(url)
        if (path.startsWith("file://"))
            path = decodeURIComponent(path.substring(7))
        root.bodyInputed(path)
    }

    width: parent ? parent.width : 0
    height: _row.height

    Row {
        id: _row
        width: root.width
        spacing: DpiSettings.scaling(16)
        height: Math.max(_title.height, _editorColumn.height)

        Text {
            id: _title
            objectName: "settingTitle"
            // Beside its editor, above the hint when there is one.
            anchors.verticalCenter: root.hintShown ? undefined : parent.verticalCenter
            y: root.hintShown ? _editorColumn.y : 0
            width: DpiSettings.scaling(250)
            height: root.componentType === "cameraPicker"
                    ? DpiSettings.scaling(48)
                    : Math.max(_editorLoader.height, contentHeight, DpiSettings.scaling(24)) - (root.hasError ? 16 : 0)
            leftPadding: Number(root.titleLevel) * DpiSettings.scaling(20)
            verticalAlignment: Text.AlignVCenter
            text: DeviceSettingFields.deviceSettingTitle(root.title) + (root.isRequired ? "*" : "")
            textFormat: Text.PlainText
            wrapMode: Text.WrapAtWordBoundaryOrAnywhere
            font.pixelSize: DpiSettings.scaling(14)
            font.bold: root.isTitle
            color: Theme.colorTextPrimary
        }

        Column {
            id: _editorColumn
            anchors.verticalCenter: parent.verticalCenter
            spacing: DpiSettings.scaling(4)

            Loader {
                id: _editorLoader
                objectName: "editorLoader"
                // Not sized here: each editor keeps its own size.
                sourceComponent: {
                    switch (root.editorKind) {
                    case "checkbox":
                        return _checkBox
                    case "combobox":
                        return _comboBox
                    case "emptychoice":
                        return _emptyChoice
                    case "filepicker":
                        return _filePicker
                    case "textfield":
                        return _textField
                    default:
                        return null
                    }
                }
            }

            Text {
                objectName: "commentLabel"
                width: Math.min(DpiSettings.scaling(300), root.editorRoom)
                visible: root.hintShown
                text: DeviceSettingFields.deviceSettingComment(root.comment)
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: DpiSettings.scaling(12)
                color: Theme.colorTextSecondary
            }
        }
    }

    Component {
        id: _textField

        VLTextInput {
            id: _textEditor
            objectName: "textEditor"
            width: Math.min(DpiSettings.scaling(300), root.editorRoom)
            fieldHeight: DpiSettings.scaling(44)
            backgroundColor: Theme.colorBackgroundMain
            textField.inputMethodHints: root.fieldType === "int" || root.fieldType === "qlonglong"
                                        ? Qt.ImhDigitsOnly : Qt.ImhNone
            footerText: root.hasError ? root.error : ""
            text: root.body === undefined || root.body === null ? "" : String(root.body)
            onEditingFinished: root.bodyInputed(text)

            // The field clears its own mark when typed into; the next check's
            // error marks it again.
            Binding {
                target: _textEditor
                property: "isError"
                value: root.hasError
            }
        }
    }

    Component {
        id: _checkBox

        Row {
            spacing: DpiSettings.scaling(8)
            height: Math.max(_check.height, _checkError.implicitHeight)

            VLCheckBox {
                id: _check
                objectName: "checkEditor"
                anchors.verticalCenter: parent.verticalCenter
                checked: root.body === true || root.body === "true"
                isError: root.hasError
                onClicked: root.bodyInputed(checked)
            }
            Text {
                id: _checkError
                objectName: "errorLabel"
                anchors.verticalCenter: parent.verticalCenter
                width: Math.max(0, root.editorRoom - _check.width - DpiSettings.scaling(8))
                text: root.error
                textFormat: Text.PlainText
                wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                font.pixelSize: DpiSettings.scaling(12)
                color: Theme.colorRed
            }
        }
    }

    Component {
        id: _comboBox

        Row {
            spacing: DpiSettings.scaling(12)
            height: _comboColumn.height

            Column {
                id: _comboColumn
                spacing: DpiSettings.scaling(4)
                width: Math.min(DpiSettings.scaling(300), root.editorRoom - DpiSettings.scaling(48))

                VLComboBox {
                    objectName: "comboEditor"
                    width: parent.width
                    backgroundColor: Theme.colorBackgroundMain
                    model: root.fieldOptions ? root.fieldOptions : []
                    shownText: function (option) { return DeviceSettingFields.deviceSettingOption(root.title, option) }
                    currentIndex: root.fieldOptions && root.body !== undefined && root.body !== null
                                  ? root.fieldOptions.indexOf(String(root.body)) : -1
                    isError: root.hasError
                    onActivated: function (index) {
                        root.bodyInputed(textAt(index))
                    }
                }
                Text {
                    objectName: "errorLabel"
                    width: parent.width
                    height: root.hasError ? DpiSettings.scaling(16) : 0
                    visible: root.hasError
                    text: root.error
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.pixelSize: DpiSettings.scaling(12)
                    color: Theme.colorRed
                }
            }
            VLWaiter {
                objectName: "loadingWaiter"
                anchors.verticalCenter: parent.verticalCenter
                width: DpiSettings.scaling(36)
                height: DpiSettings.scaling(36)
                visible: root.isLoading
            }
        }
    }

    Component {
        id: _emptyChoice

        Column {
            spacing: DpiSettings.scaling(4)
            width: Math.min(DpiSettings.scaling(300), root.editorRoom)

            Text {
                objectName: "emptyChoiceNote"
                width: parent.width
                text: DeviceSettingFields.emptyChoiceNote(root.title)
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: DpiSettings.scaling(14)
                color: root.hasError ? Theme.colorRed : Theme.colorTextSecondary
            }
            Text {
                objectName: "errorLabel"
                width: parent.width
                visible: root.hasError
                text: root.error
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: DpiSettings.scaling(12)
                color: Theme.colorRed
            }
        }
    }

    Component {
        id: _filePicker

        Row {
            spacing: DpiSettings.scaling(12)
            height: _pickButton.height

            TextButton {
                id: _pickButton
                objectName: "fileButton"
                size: "s"
                type: "system"
                width: Math.min(contentWidth, root.editorRoom)
                text: root.fileName === undefined || root.fileName === null || root.fileName === ""
                      ? qsTr("Выбрать файл") : String(root.fileName)
                onClicked: _dialogLoader.active = true
            }
            Text {
                objectName: "errorLabel"
                anchors.verticalCenter: parent.verticalCenter
                width: Math.max(0, root.editorRoom - _pickButton.width - DpiSettings.scaling(12))
                height: root.hasError ? DpiSettings.scaling(16) : 0
                visible: root.hasError
                text: root.error
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: DpiSettings.scaling(12)
                color: Theme.colorRed
            }
        }
    }

    // The native file dialog, made only when it is asked for.
    Loader {
        id: _dialogLoader
        active: false
        source: "DeviceFileDialog.qml"
        onLoaded: {
            item.title = qsTr("Выберите файл")
            item.nameFilters = Array.isArray(root.additionalData) ? root.additionalData : []
            item.picked.connect(root.filePicked)
            item.done.connect(function () { _dialogLoader.active = false })
            item.open()
        }
    }
}
