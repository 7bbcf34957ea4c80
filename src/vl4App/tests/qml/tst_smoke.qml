import QtQuick
import QtTest
import vl4App

// Every control of the kit can be created with its required properties.
TestCase {
    id: testCase
    name: "Smoke"
    width: 1280
    height: 800
    visible: true
    when: windowShown

    property Item textTarget: TextInput { }

    function test_create_data() {
        return [
            { tag: "VLBadge", source: "VLBadge {}" },
            { tag: "VLNotifyDot", source: "VLNotifyDot { points: 3 }" },
            { tag: "VLWaiter", source: "VLWaiter {}" },
            { tag: "VLTitleValueText", source: "VLTitleValueText { title: 'a'; value: 'b' }" },
            { tag: "VLDivider", source: "VLDivider { width: 100 }" },
            { tag: "VLClickCounter", source: "Item { VLClickCounter {} }" },
            { tag: "RoundedRectangle", source: "RoundedRectangle { width: 50; height: 50; topLeftRadius: 5; color: 'red' }" },
            { tag: "TextButton", source: "TextButton {}" },
            { tag: "ImageButton", source: "ImageButton { source: 'qrc:/icons/close-gray.svg' }" },
            { tag: "VLTabButton", source: "VLTabButton { isCurrent: true; text: 'tab' }" },
            { tag: "VLTextInput", source: "VLTextInput {}" },
            { tag: "VLCursor", source: "VLCursor {}" },
            { tag: "VLTextArea", source: "VLTextArea {}" },
            { tag: "VLOTPInput", source: "VLOTPInput {}" },
            { tag: "VLCheckBox", source: "VLCheckBox {}" },
            { tag: "VLSwitch", source: "VLSwitch {}" },
            { tag: "VLComboBox", source: "VLComboBox { model: ['a', 'b'] }" },
            { tag: "VLComboBoxDelegate", source: "VLComboBoxDelegate { index: 0; text: 'x' }" },
            { tag: "VLKeyboardButton", source: "VLKeyboardButton { text: 'a' }" },
            { tag: "VLVirtualKeyboard", source: "Item { width: 600; TextInput { id: t } VLVirtualKeyboard { textInput: t; cursorPosition: t.cursorPosition } }" },
            { tag: "VLVirtualNumpad", source: "Item { width: 600; TextInput { id: t } VLVirtualNumpad { textInput: t; cursorPosition: t.cursorPosition } }" },
            { tag: "Numpad", source: "Numpad {}" },
            { tag: "VLKeyboardDialog", source: "Item { VLKeyboardDialog { backgroundItem: parent } }" },
            { tag: "VLPopup", source: "Item { VLPopup { model: [{ type: 'a', icon: '', text: 'A' }] } }" },
            { tag: "DialogFooter", source: "Item { width: 300; height: 200; DialogFooter {} }" },
            { tag: "Footer", source: "Item { width: 300; Footer {} }" },
            { tag: "HelpPopup", source: "Item { HelpPopup {} }" },
            { tag: "StatusDialog", source: "Item { StatusDialog {} }" },
            { tag: "GeneralShiftClosedDialog", source: "Item { GeneralShiftClosedDialog {} }" },
            { tag: "VLLanguagePopup", source: "Item { VLLanguagePopup { model: LanguageKeyboard.availbaleCodes } }" },
            { tag: "VLToolTip", source: "Item { VLToolTip { toolTipText: '+' } }" },
            { tag: "ToolTips", source: "ToolTips { width: 1280; height: 800 }" },
            { tag: "VLToolBar", source: "VLToolBar { width: 386 }" },
            { tag: "VLRadioButton", source: "VLRadioButton { text: 'r' }" },
            { tag: "WaiterAvatar", source: "WaiterAvatar { firstname: 'Anna'; lastname: 'Smith' }" },
            { tag: "HotKeys", source: "HotKeys {}" },
            { tag: "VLFonts", source: "VLFonts {}" }
        ]
    }

    function test_create(data) {
        const object = createTemporaryQmlObject("import QtQuick\nimport vl4App\n" + data.source, testCase)
        verify(object !== null, data.tag)
    }

    function test_singletons() {
        verify(Theme.isDark)
        verify(DpiSettings.scaling(10) > 0)
        compare(Utils.fractionalCount, 2)
        compare(LanguageKeyboard.defaultCode, "ru-RU")
        compare(DeviceSettingFields.deviceSettingTitle("IPPort"), "Порт")
    }

    function test_fontLoads() {
        const fonts = createTemporaryQmlObject("import vl4App\nVLFonts {}", testCase)
        tryVerify(() => fonts.onest !== "", 20000)
        compare(fonts.onest, "Onest")
        // The program's default font and the buttons' own are the same family.
        compare(Qt.application.font.family, "Onest")
        const button = createTemporaryQmlObject("import vl4App\nTextButton {}", testCase)
        compare(button.fontFamily, "Onest")
    }
}
