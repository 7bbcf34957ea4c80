import QtQuick
import QtQuick.Controls.Basic
import QtTest
import vl4App

TestCase {
    id: testCase
    name: "Controls"
    width: 1280
    height: 800
    visible: true
    when: windowShown

    function s(x) { return DpiSettings.scaling(x) }

    function make(source, parentItem) {
        const object = createTemporaryQmlObject("import QtQuick\nimport QtQuick.Controls.Basic\nimport vl4App\n" + source,
                                                parentItem || testCase)
        verify(object !== null)
        return object
    }

    Component {
        id: spyComponent
        SignalSpy {}
    }

    function spy(target, signalName) {
        return createTemporaryObject(spyComponent, testCase, { target: target, signalName: signalName })
    }

    function cleanup() {
        Theme.theme = "dark"
    }

    // ---- text button -------------------------------------------------------

    function test_textButtonDefaults() {
        const button = make("TextButton {}")
        compare(button.type, "primary")
        compare(button.size, "l")
        fuzzyCompare(button.height, s(56), 0.01)
        compare(String(button.color), String(Theme.colorBrand))
        const label = findChild(button, "buttonText")
        compare(label.text, "Button")
        compare(String(label.color), "#ffffff")
        compare(label.font.weight, 700)
        compare(label.font.pixelSize, Math.floor(s(18)))
        fuzzyCompare(button.width, 2 * Math.floor(s(24)) + label.width, 0.01)
        compare(button.border.width, 0)
    }

    function test_textButtonIconsWidenIt() {
        const plain = make("TextButton { text: 'Ok' }")
        const one = make("TextButton { text: 'Ok'; beforeIcon: 'qrc:/icons/close-gray.svg' }")
        const two = make("TextButton { text: 'Ok'; beforeIcon: 'qrc:/icons/close-gray.svg'; afterIcon: 'qrc:/icons/close-gray.svg' }")
        const step = plain.iconSize + plain.spacing
        fuzzyCompare(one.contentWidth - plain.contentWidth, step, 0.01)
        fuzzyCompare(two.contentWidth - plain.contentWidth, 2 * step, 0.01)
    }

    function test_textButtonVariants_data() {
        return [
            { tag: "primary", type: "primary", fill: "#009cf3", text: "#ffffff", border: 0 },
            { tag: "secondary", type: "secondary", fill: "#64cc64", text: "#ffffff", border: 0 },
            { tag: "ghost", type: "ghost", fill: "#252525", text: "#009cf3", border: 0 },
            { tag: "stroke", type: "stroke", fill: "#00000000", text: "#009cf3", border: 1 },
            { tag: "clear-white", type: "clear-white", fill: "#00000000", text: "#9da4ae", border: 0 },
            { tag: "clear", type: "clear", fill: "#00000000", text: "#009cf3", border: 0 },
            { tag: "attention", type: "attention", fill: "#ec4d74", text: "#ffffff", border: 0 },
            { tag: "warning", type: "warning", fill: "#f36e0e", text: "#ffffff", border: 0 },
            { tag: "attention-stroke", type: "attention-stroke", fill: "#00000000", text: "#ec4d74", border: 1 },
            { tag: "system", type: "system", fill: "#404040", text: "#ffffff", border: 0 },
            { tag: "unknown", type: "nope", fill: "#009cf3", text: "#ffffff", border: 0 }
        ]
    }

    function test_textButtonVariants(data) {
        const button = make("TextButton { type: '" + data.type + "' }")
        compare(String(button.color), data.fill)
        compare(String(findChild(button, "buttonText").color), data.text)
        compare(button.border.width, data.border)
    }

    function test_textButtonDisabled_data() {
        return [
            { tag: "stroke", type: "stroke", fill: "#00000000", text: "#404040", border: "#404040" },
            { tag: "attention-stroke", type: "attention-stroke", fill: "#404040", text: "#717171", border: "#404040" },
            { tag: "ghost", type: "ghost", fill: "#ebedf4", text: "#717171", border: "#717171" },
            { tag: "clear", type: "clear", fill: "#00000000", text: "#404040", border: "#717171" }
        ]
    }

    function test_textButtonDisabled(data) {
        const button = make("TextButton { enabled: false; type: '" + data.type + "' }")
        compare(String(button.color), data.fill)
        compare(String(findChild(button, "buttonText").color), data.text)
        compare(String(button.border.color), data.border)
    }

    function test_textButtonSizes_data() {
        return [
            { tag: "l", size: "l", height: 56, pixel: 18 },
            { tag: "m", size: "m", height: 48, pixel: 16 },
            { tag: "s", size: "s", height: 40, pixel: 14 },
            { tag: "xs", size: "xs", height: 32, pixel: 12 },
            { tag: "unknown", size: "huge", height: 0, pixel: 18 }
        ]
    }

    function test_textButtonSizes(data) {
        const button = make("TextButton { height: 99; size: '" + data.size + "' }")
        if (data.height > 0)
            fuzzyCompare(button.height, s(data.height), 0.01)
        else
            compare(button.height, 99)
        compare(button.pixelSize, Math.floor(s(data.pixel)))
    }

    function test_textButtonPressAndClick() {
        const field = make("TextInput { width: 100; height: 20 }")
        const button = make("TextButton { type: 'ghost'; y: 100 }")
        const clicked = spy(button, "clicked")
        field.forceActiveFocus()
        mousePress(button)
        compare(String(button.color), "#009cf3")
        mouseMove(button, button.width + 50, button.height / 2)
        compare(String(button.color), String(Theme.colorBackgroundSecondary))
        mouseRelease(button, button.width + 50, button.height / 2)
        compare(clicked.count, 0)
        verify(field.activeFocus)
        mouseClick(button)
        compare(clicked.count, 1)
        verify(button.activeFocus)
        verify(!field.activeFocus)
    }

    function test_textButtonDisabledWhileHeld() {
        const button = make("TextButton {}")
        const clicked = spy(button, "clicked")
        mousePress(button)
        button.enabled = false
        compare(String(button.color), String(Theme.colorBackgroundAdditive))
        mouseRelease(button)
        compare(clicked.count, 0)
    }

    function test_textButtonTypeChanges() {
        const button = make("TextButton { type: 'stroke' }")
        compare(button.border.width, 1)
        button.type = "primary"
        compare(button.border.width, 0)
        compare(String(button.color), "#009cf3")
        button.type = "secondary"
        compare(String(button.color), "#64cc64")
    }

    // ---- image button and tab button -----------------------------------------

    function test_imageButtonSizes_data() {
        return [
            { tag: "xl", size: "xl", side: 64, image: 24 },
            { tag: "l", size: "l", side: 56, image: 24 },
            { tag: "m", size: "m", side: 48, image: 0 },
            { tag: "s", size: "s", side: 40, image: 20 },
            { tag: "xs", size: "xs", side: 32, image: 20 },
            { tag: "xxs", size: "xxs", side: 20, image: 20 }
        ]
    }

    function test_imageButtonSizes(data) {
        const button = make("ImageButton { width: 300; height: 300; source: 'qrc:/icons/close-gray.svg'; size: '" + data.size + "' }")
        fuzzyCompare(button.width, s(data.side), 0.01)
        fuzzyCompare(button.height, s(data.side), 0.01)
        fuzzyCompare(button.imageWidth, s(data.image), 0.01)
        fuzzyCompare(button.radius, s(8), 0.01)
        const holder = findChild(button, "pictureHolder")
        fuzzyCompare(holder.x, (button.width - holder.width) / 2, 0.01)
    }

    function test_imageButtonFills() {
        const button = make("ImageButton { source: 'qrc:/icons/close-gray.svg'; size: 'xs' }")
        compare(String(button.color), "#252525")
        mousePress(button)
        compare(String(button.color), "#1d1d1d")
        mouseRelease(button)
        button.type = "clear"
        compare(String(button.color), "#00000000")
        button.type = "attention"
        compare(String(button.color), "#252525")
    }

    function test_imageButtonStrokeBlueTint() {
        const button = make("ImageButton { source: 'qrc:/icons/close-gray.svg'; size: 'xs'; type: 'stroke-blue' }")
        const clicked = spy(button, "clicked")
        const tint = findChild(button, "pressTint")
        verify(!tint.visible)
        mousePress(button)
        verify(tint.visible)
        compare(String(tint.color), "#009cf3")
        mouseRelease(button)
        verify(!tint.visible)
        compare(clicked.count, 1)
        verify(clicked.signalArguments[0][0] !== undefined)
    }

    // The effect that draws a tint exists only while the tint is shown.
    function tintEffect(tint) {
        const loader = tint.children[0]
        return loader.status === Loader.Ready ? loader.item : null
    }

    function test_imageButtonLightThemeOverlay() {
        const button = make("ImageButton { source: 'qrc:/icons/close-gray.svg'; size: 'xs' }")
        const overlay = findChild(button, "lightThemeOverlay")
        verify(!overlay.visible)
        compare(tintEffect(overlay), null)
        Theme.theme = "light"
        verify(overlay.visible)
        compare(String(overlay.color), "#404040")
        const effect = tintEffect(overlay)
        verify(effect !== null)
        compare(String(effect.color), "#404040")
        compare(effect.source, findChild(button, "pictureHolder").children[0])
        fuzzyCompare(effect.width, s(20), 0.01)
        Theme.theme = "dark"
        compare(tintEffect(overlay), null)
    }

    // The software renderer draws no shader effects: there the tint is a
    // picture of its own, the icon's shape in the tint's colour.
    function test_imageButtonTintIsDrawnBySoftwareRenderer() {
        if (testCase.GraphicsInfo.api !== GraphicsInfo.Software)
            skip("drawn by a shader effect on this renderer")
        const button = make("ImageButton { source: 'qrc:/icons/close-gray.svg'; size: 'xs' }")
        Theme.theme = "light"
        const overlay = findChild(button, "lightThemeOverlay")
        const picture = findChild(tintEffect(overlay), "tintPicture")
        verify(picture !== null)
        tryCompare(picture, "status", Image.Ready)
        verify(String(picture.source).startsWith("image://tint/404040/"))
        verify(picture.paintedWidth > 0)
        // The window under the item shows through: count the pixels in the
        // tint's colour.
        const image = grabImage(picture)
        let covered = 0
        for (let y = 0; y < image.height; ++y) {
            for (let x = 0; x < image.width; ++x) {
                const pixel = image.pixel(x, y)
                if (Math.abs(pixel.r - 0x40 / 255) < 0.02 && Math.abs(pixel.g - 0x40 / 255) < 0.02
                        && Math.abs(pixel.b - 0x40 / 255) < 0.02)
                    ++covered
            }
        }
        verify(covered > 0, "the icon's shape is drawn")
    }

    // A dialog's blurred backdrop makes its effect only where shader effects
    // are drawn; the software renderer draws none.
    function test_blurredBackdropMakesNoEffectForTheSoftwareRenderer() {
        if (testCase.GraphicsInfo.api !== GraphicsInfo.Software)
            skip("drawn by a shader effect on this renderer")
        const page = make("Rectangle { width: 200; height: 100; color: 'green' }")
        const backdrop = make("BlurredBackdrop { width: 200; height: 100; radius: 24 }")
        const effect = findChild(backdrop, "blurEffect")
        backdrop.source = page
        verify(backdrop.visible)
        verify(!effect.active)
        compare(effect.item, null)
    }

    // A combo box's popup shadow is made only where shader effects are
    // drawn: made and hidden, it set up OpenGL under the software renderer.
    function test_comboBoxMakesNoShadowForTheSoftwareRenderer() {
        if (testCase.GraphicsInfo.api !== GraphicsInfo.Software)
            skip("drawn by a shader effect on this renderer")
        const combo = make("VLComboBox { model: ['a', 'b'] }")
        const background = combo.popup.background
        const shadow = findChild(background, "comboShadow")
        verify(shadow !== null)
        // Before the popup is first shown its items are in no window, and
        // the renderer is not known there yet; then once it is shown.
        for (const opened of [false, true]) {
            if (opened) {
                combo.popup.open()
                tryVerify(() => combo.popup.opened)
            }
            for (let i = 0; i < background.children.length; ++i)
                verify(!String(background.children[i]).startsWith("DropShadow"), "no shadow is made")
            verify(!shadow.active)
            compare(shadow.item, null)
        }
        combo.popup.close()
    }

    function test_imageButtonMark() {
        const button = make("ImageButton { source: 'qrc:/icons/close-gray.svg'; size: 'xs' }")
        const mark = findChild(button, "pointsMark")
        verify(!mark.visible)
        button.points = 3
        verify(mark.visible)
        compare(mark.type, "dot")
    }

    function test_requiredProperties_data() {
        return [
            { tag: "ImageButton", source: "ImageButton {}" },
            { tag: "VLTabButton", source: "VLTabButton {}" },
            { tag: "VLTitleValueText", source: "VLTitleValueText { title: 'a' }" },
            { tag: "WaiterAvatar", source: "WaiterAvatar { firstname: 'a' }" }
        ]
    }

    function test_requiredProperties(data) {
        let created = null
        try {
            created = Qt.createQmlObject("import vl4App\n" + data.source, testCase)
        } catch (e) {
            created = null
        }
        compare(created, null)
    }

    function test_tabButtonLine() {
        const bar = make("TabBar { width: 400; property alias first: _first; VLTabButton { id: _first; text: 'Первый'; isCurrent: true } VLTabButton { text: 'Второй'; isCurrent: false } }")
        const line = findChild(bar.first, "tabLine")
        compare(line.height, 2)
        compare(String(line.color), "#009cf3")
        bar.first.isCurrent = false
        compare(String(line.color), "#9da4ae")
        fuzzyCompare(bar.first.width, bar.first.implicitWidth, 0.01)
        verify(bar.first.width < 200)
    }

    // ---- badges and small items -----------------------------------------------

    function test_badge() {
        const badge = make("VLBadge { text: 'Онлайн' }")
        compare(badge.color, Theme.colorStatusReady)
        fuzzyCompare(badge.height, s(32), 0.01)
        fuzzyCompare(badge.radius, badge.height / 2, 0.01)
        compare(findChild(badge, "badgeText").font.pixelSize, Math.floor(s(14)))
        waitForItemPolished(badge.children[0])
        const plainWidth = badge.width
        badge.beforeIcon = "qrc:/icons/close-gray.svg"
        waitForItemPolished(badge.children[0])
        fuzzyCompare(badge.width - plainWidth, badge.iconSize + badge.spacing, 0.01)
        badge.type = "info"
        compare(String(badge.color), "#009cf3")
        badge.type = "attention"
        compare(badge.color, Theme.colorStatusAttention)
        badge.view = "m"
        compare(badge.size, "m")
        fuzzyCompare(badge.height, s(24), 0.01)
        badge.color = "#123456"
        compare(String(badge.color), "#123456")
        badge.type = "selected"
        compare(String(badge.color), "#1a009cf3")
    }

    function test_notifyDot_data() {
        return [
            { tag: "zero", type: "label", points: 0, visible: false, text: "0" },
            { tag: "seven", type: "label", points: 7, visible: true, text: "7" },
            { tag: "99", type: "label", points: 99, visible: true, text: "99" },
            { tag: "100", type: "label", points: 100, visible: true, text: "99+" },
            { tag: "dot", type: "dot", points: 3, visible: true, text: undefined }
        ]
    }

    function test_notifyDot(data) {
        const dot = make("VLNotifyDot { type: '" + data.type + "'; points: " + data.points + " }")
        compare(dot.visible, data.visible)
        compare(dot.item.text, data.text)
        if (data.type === "dot")
            fuzzyCompare(findChild(dot.item, "notifyDot").width, s(6), 0.01)
    }

    function test_clickCounter() {
        const host = make("Item { width: 100; height: 100; property alias counter: _counter; VLClickCounter { id: _counter; maxClickInterval: 60 } }")
        const triggered = spy(host.counter, "triggered")
        for (let i = 0; i < 10; ++i)
            mouseClick(host)
        compare(triggered.count, 2)

        for (let i = 0; i < 4; ++i)
            mouseClick(host)
        compare(host.counter.clickCount, 4)
        tryCompare(host.counter, "clickCount", 0, 20000)
        mouseClick(host)
        compare(triggered.count, 2)
        compare(host.counter.clickCount, 1)
    }

    function test_waiter() {
        const waiter = make("VLWaiter {}")
        compare(waiter.width, 120)
        tryVerify(() => waiter.angle > 0, 20000)
        waiter.visible = false
        const stopped = waiter.angle
        wait(50)
        compare(waiter.angle, stopped)
        waiter.visible = true
        verify(waiter.angle < 30)
    }

    function test_titleValueText() {
        const pair = make("VLTitleValueText { title: 'Домен'; value: 'cafe' }")
        compare(findChild(pair, "titleLabel").text, "Домен:")
        compare(findChild(pair, "valueLabel").text, "cafe")
        compare(findChild(pair, "valueLabel").textFormat, Text.PlainText)
    }

    function test_dividerAndFooter() {
        const divider = make("VLDivider { width: 200; height: 9 }")
        compare(divider.children[0].y, 4)
        const footer = make("Item { width: 500; height: 300; property alias footer: _footer; Footer { id: _footer; color: Theme.colorStrokeDark } }")
        compare(footer.footer.width, 500)
        fuzzyCompare(footer.footer.height, s(104), 0.01)
        compare(findChild(footer.footer, "footerBar").y, 1)
        compare(String(findChild(footer.footer, "footerLine").color), String(Theme.colorStrokeDark))
    }

    function test_waiterAvatar() {
        const avatar = make("WaiterAvatar { firstname: 'Anna'; lastname: 'Smith' }")
        compare(String(avatar.color), "#f36e0e")
        compare(avatar.children[0].text, "AS")
        avatar.lastname = ""
        compare(avatar.children[0].text, "A")
    }

    // ---- inputs ---------------------------------------------------------------

    function test_textInputLines() {
        const input = make("VLTextInput { headerText: '   '; footerText: 'Ошибка' }")
        verify(!input.headerLabel.visible)
        compare(input.textField.y, 0)
        verify(!findChild(input, "footerLabel").visible)
        input.isError = true
        verify(findChild(input, "footerLabel").visible)
        compare(String(input.textField.background.border.color), "#ec4d74")
        compare(input.textField.background.border.width, 1)
        input.headerText = "Домен"
        verify(input.headerLabel.visible)
        waitForItemPolished(input)
        fuzzyCompare(input.textField.y, s(24) + s(4), 0.01)
    }

    function test_textInputErrorClearsOnText() {
        const input = make("VLTextInput { isError: true }")
        input.text = "abc"
        verify(!input.isError)
        input.isError = true
        input.reset()
        compare(input.text, "")
        verify(!input.isError)
        input.isError = true
        input.close()
        verify(input.isError)
    }

    function test_textInputPaddingsAndSlots() {
        const input = make("VLTextInput {}")
        fuzzyCompare(input.textField.leftPadding, s(12), 0.01)
        input.beforeIcon = "qrc:/icons/close-gray.svg"
        fuzzyCompare(input.textField.leftPadding, s(48), 0.01)
        input.afterText = "₽"
        input.afterIcon = "qrc:/icons/close-gray.svg"
        fuzzyCompare(input.textField.rightPadding, s(48), 0.01)
        compare(findChild(input, "afterSlot").item.text, "₽")
        const custom = make("VLTextInput { beforeComponent: Component { Rectangle { objectName: 'custom'; width: 5; height: 5 } } }")
        compare(findChild(custom, "beforeSlot").item.objectName, "custom")
        fuzzyCompare(custom.textField.leftPadding, s(12), 0.01)
    }

    function test_textInputSignals() {
        const input = make("VLTextInput { afterIcon: 'qrc:/icons/close-gray.svg' }")
        const afterClicked = spy(input, "afterIconClicked")
        const finished = spy(input, "editingFinished")
        tryVerify(() => findChild(input, "afterSlot").item.children[0].width > 0)
        mouseClick(findChild(input, "afterSlot").item.children[0])
        compare(afterClicked.count, 1)
        input.textField.forceActiveFocus()
        keyClick(Qt.Key_A)
        keyClick(Qt.Key_Return)
        compare(finished.count, 1)
        compare(input.text, "a")
        verify(!input.isEmpty)
        input.text = "  "
        verify(input.isEmpty)
        compare(input.text, "  ")
    }

    function test_textInputReturnReachesUser() {
        const input = make("VLTextInput { property int returns: 0; Keys.onReturnPressed: returns += 1 }")
        input.textField.forceActiveFocus()
        keyClick(Qt.Key_Return)
        compare(input.returns, 1)
    }

    function test_cursorBlinksOnlyWithFocus() {
        const input = make("VLTextInput {}")
        input.textField.forceActiveFocus()
        const caret = input.textField.cursorRectangle
        tryVerify(() => input.textField.cursorVisible)
        input.textField.focus = false
        verify(!input.textField.cursorVisible)
    }

    function test_textArea() {
        const area = make("VLTextArea { headerText: ' ' }")
        verify(!area.headerLabel.visible)
        compare(area.textArea.y, 0)
        area.text = "<b>bold</b>"
        compare(area.textArea.textFormat, TextEdit.PlainText)
        compare(area.textArea.text, "<b>bold</b>")
        area.clearArea()
        compare(area.text, "")
    }

    function test_checkBox() {
        const box = make("VLCheckBox { isError: true }")
        const indicator = findChild(box, "checkIndicator")
        compare(String(indicator.color), "#00000000")
        compare(String(indicator.border.color), String(Theme.colorIconPrimary))
        mouseClick(box)
        verify(box.checked)
        compare(String(indicator.color), "#ec4d74")
        box.isError = false
        compare(String(indicator.color), "#009cf3")
    }

    function test_switch() {
        const sw = make("VLSwitch {}")
        const track = findChild(sw, "switchTrack")
        const knob = findChild(sw, "switchKnob")
        compare(knob.x, 2)
        compare(String(track.color), "#9da4ae")
        const clicked = spy(sw, "clicked")
        mouseClick(sw)
        verify(sw.checked)
        compare(clicked.count, 1)
        compare(String(track.color), "#64cc64")
        tryCompare(knob, "x", track.width - knob.width - 2, 20000)
    }

    function test_comboBox() {
        const combo = make("VLComboBox { model: ['a', 'b', 'c'] }")
        const activated = spy(combo, "activated")
        compare(combo.displayText, "a")
        combo.popup.open()
        tryCompare(combo.popup, "opened", true)
        const list = findChild(combo.popup.contentItem, "comboList")
        tryVerify(() => list.count === 3 && list.itemAtIndex(2) !== null)
        fuzzyCompare(list.height, 3 * s(48), 0.5)
        // The list inside its frame of one pixel.
        fuzzyCompare(combo.popup.height, 3 * s(48) + 2, 0.5)
        compare(list.itemAtIndex(1).text, "b")
        verify(list.itemAtIndex(0).isCurrentIndex)
        mouseClick(list.itemAtIndex(1))
        compare(activated.count, 1)
        compare(combo.currentText, "b")
        tryCompare(combo.popup, "opened", false)
        combo.enabled = false
        compare(combo.opacity, 0.5)
    }

    function test_comboBoxHeightLimit() {
        const combo = make("VLComboBox { model: ['1', '2', '3', '4', '5', '6'] }")
        combo.popup.open()
        tryCompare(combo.popup, "opened", true)
        const list = findChild(combo.popup.contentItem, "comboList")
        tryVerify(() => list.count === 6)
        fuzzyCompare(list.height, s(260), 0.5)
        combo.popupHeight = s(20)
        fuzzyCompare(list.height, s(20), 0.5)
    }

    function test_comboBoxTextRole() {
        const combo = make("VLComboBox { textRole: 'name'; model: [{ name: 'Первый' }, { name: 'Второй' }] }")
        compare(combo.displayText, "Первый")
        combo.popup.open()
        const list = findChild(combo.popup.contentItem, "comboList")
        tryVerify(() => list.count === 2 && list.itemAtIndex(1) !== null)
        compare(list.itemAtIndex(1).text, "Второй")
    }

    function test_radioButton() {
        const radio = make("VLRadioButton { width: 200; height: 40; text: 'English' }")
        const clicked = spy(radio, "clicked")
        mouseClick(radio)
        compare(clicked.count, 1)
        verify(!radio.checked)
        radio.checked = true
        mouseClick(radio)
        compare(clicked.count, 2)
        verify(radio.checked)
        const ring = findChild(radio, "radioRing")
        fuzzyCompare(ring.x, radio.width - ring.width, 0.01)
        radio.mirror = true
        compare(ring.x, 0)
        fuzzyCompare(findChild(radio, "radioText").leftPadding, ring.width + radio.spacing, 0.01)
        radio.checkedColor = "#112233"
        compare(String(ring.border.color), "#112233")
        compare(String(findChild(radio, "radioDot").color), "#112233")
    }

    // ---- popups, footer and dialogs -------------------------------------------

    function test_popupKeyboardSelection() {
        const host = make("Item { width: 400; height: 50; property alias popup: _popup; VLPopup { id: _popup; y: 50; model: [{ type: 'support', icon: '', text: 'Поддержка' }, { type: 'settings', icon: '', text: 'Настройки', points: 2 }, { type: 'kitchen', icon: '', text: 'Кухня' }] } }")
        const popup = host.popup
        const clicked = spy(popup, "clicked")
        popup.next()
        compare(popup.selected, -1)
        popup.open()
        tryCompare(popup, "opened", true)
        popup.keyEnterPressed()
        compare(clicked.count, 0)
        const seen = []
        for (let i = 0; i < 4; ++i) {
            popup.next()
            seen.push(popup.selected)
        }
        compare(JSON.stringify(seen), JSON.stringify([0, 1, 2, 0]))
        popup.keyEnterPressed()
        compare(clicked.count, 1)
        compare(clicked.signalArguments[0][0], "support")
        verify(popup.opened)
        mouseClick(findChild(popup.contentItem, "popupEntry2"))
        compare(clicked.signalArguments[1][0], "kitchen")
        compare(popup.selected, 0)
        popup.close()
        tryCompare(popup, "opened", false)
        compare(popup.selected, -1)
    }

    function test_popupEmptyModel() {
        const host = make("Item { property alias popup: _popup; VLPopup { id: _popup } }")
        const clicked = spy(host.popup, "clicked")
        host.popup.open()
        tryCompare(host.popup, "opened", true)
        host.popup.next()
        compare(host.popup.selected, 0)
        host.popup.keyEnterPressed()
        compare(clicked.count, 0)
    }

    function test_dialogFooter() {
        const host = make("Item { width: 400; height: 300; property alias footer: _footer; DialogFooter { id: _footer } }")
        const footer = host.footer
        const accept = findChild(footer, "acceptButton")
        const reject = findChild(footer, "rejectButton")
        fuzzyCompare(footer.height, s(72), 0.01)
        fuzzyCompare(footer.y, 300 - s(72), 0.01)
        compare(accept.text, "Продолжить")
        compare(reject.text, "Отмена")
        fuzzyCompare(accept.width, accept.contentWidth, 0.01)
        fuzzyCompare(accept.x + accept.width, 400 - s(24), 0.01)
        footer.visibleReject = false
        fuzzyCompare(accept.width, 400 - s(48), 0.01)
        footer.fullWidthAccept = false
        fuzzyCompare(accept.width, accept.contentWidth, 0.01)
        const accepted = spy(footer, "accepted")
        footer.enableAccept = false
        mouseClick(accept)
        compare(accepted.count, 0)
        footer.enableAccept = true
        mouseClick(accept)
        compare(accepted.count, 1)
    }

    function test_statusDialogInPlace() {
        const host = make("Item { anchors.fill: parent; property alias dialog: _dialog; StatusDialog { id: _dialog } }")
        const dialog = host.dialog
        const accepted = spy(dialog, "accepted")
        const rejected = spy(dialog, "rejected")
        dialog.show("A", "B")
        tryCompare(dialog, "opened", true)
        verify(dialog.isError)
        compare(findChild(dialog.contentItem, "statusIcon").source.toString(), "qrc:/icons/attention-red.svg")
        compare(findChild(dialog.contentItem, "statusTitle").text, "A")
        fuzzyCompare(dialog.width, s(384), 0.01)
        verify(findChild(dialog.contentItem, "rejectButton").visible)
        const accept = findChild(dialog.contentItem, "acceptButton")
        mouseClick(accept)
        mouseClick(accept)
        compare(accepted.count, 2)
        verify(dialog.opened)
        mouseClick(findChild(dialog.contentItem, "rejectButton"))
        compare(rejected.count, 1)
        verify(dialog.opened)
        dialog.close()
        tryCompare(dialog, "opened", false)
        dialog.show("A", "B", false)
        compare(findChild(dialog.contentItem, "statusIcon").source.toString(), "qrc:/icons/attention-green.svg")
        const withFooter = dialog.height
        dialog.visibleFooter = false
        waitForItemPolished(dialog.contentItem)
        fuzzyCompare(dialog.height, findChild(dialog.contentItem, "statusCard").height, 0.01)
        verify(withFooter > dialog.height)
        dialog.close()
    }

    function test_statusDialogCentredOnOverlay() {
        const host = make("Item { width: 10; height: 10; property alias dialog: _dialog; StatusDialog { id: _dialog; visibleCancel: false } }")
        const dialog = host.dialog
        dialog.show("Заголовок", "")
        tryCompare(dialog, "opened", true)
        const overlay = dialog.parent
        compare(overlay.width, testCase.width)
        fuzzyCompare(dialog.x, (overlay.width - dialog.width) / 2, 0.5)
        fuzzyCompare(dialog.y, (overlay.height - dialog.height) / 2, 0.5)
        verify(findChild(dialog.contentItem, "statusBody").height > 0)
        verify(!findChild(dialog.contentItem, "rejectButton").visible)
        dialog.close()
    }

    function test_helpPopup() {
        const host = make("Item { property alias popup: _popup; HelpPopup { id: _popup } }")
        host.popup.open()
        tryCompare(host.popup, "opened", true)
        mouseClick(testCase, testCase.width - 5, testCase.height - 5)
        verify(host.popup.opened)
        mouseClick(findChild(host.popup.contentItem, "helpCloseButton"))
        tryCompare(host.popup, "opened", false)
    }

    function test_languagePopup() {
        const host = make("Item { x: 100; y: 700; width: 50; height: 50; property alias popup: _popup; VLLanguagePopup { id: _popup; model: [{ title: '1', code: 'a' }, { title: '2', code: 'b' }, { title: '3', code: 'c' }, { title: '4', code: 'd' }, { title: '5', code: 'e' }, { title: '6', code: 'f' }, { title: '7', code: 'g' }] } }")
        host.popup.open()
        tryCompare(host.popup, "opened", true)
        fuzzyCompare(host.popup.height, s(150), 0.5)
        verify(findChild(host.popup.contentItem.parent, "languageFlickable").interactive)
        mouseClick(testCase, 5, 5)
        tryCompare(host.popup, "opened", false)
    }

    // ---- tool bar and tool tips -----------------------------------------------

    function test_toolBarMoves() {
        const bar = make("VLToolBar { width: 390; model: [{ name: 'a', number: 1 }, { name: 'b', number: 2 }, { name: 'c' }] }")
        const clicked = spy(bar, "clicked")
        compare(bar.currentIndex, 0)
        bar.moveCurrentIndex()
        compare(bar.currentIndex, 1)
        compare(clicked.signalArguments[0][0], 1)
        bar.moveCurrentIndex()
        bar.moveCurrentIndex()
        compare(bar.currentIndex, 0)
        compare(clicked.signalArguments[2][0], 0)
        const tab = findChild(bar, "toolBarTab2")
        fuzzyCompare(tab.width, 130, 0.01)
        compare(findChild(tab, "tabNumber").text, "")
        mouseClick(tab)
        compare(bar.currentIndex, 2)
        compare(clicked.signalArguments[3][0], 2)
        mouseClick(tab)
        compare(clicked.count, 5)
        const highlight = findChild(bar, "toolBarHighlight")
        tryCompare(highlight, "x", 260, 20000)
        bar.model = [{ name: 'x', number: 1 }]
        compare(bar.currentIndex, 0)
        bar.moveCurrentIndex()
        compare(bar.currentIndex, 0)
        compare(clicked.signalArguments[5][0], 0)
        tryCompare(highlight, "width", 390, 20000)
    }

    function test_toolTips() {
        const tips = make("ToolTips { width: 1280; height: 800 }")
        const names = ["menuToolTip", "prevToolTip", "nextToolTip", "toolBarToolTip", "userToolTip", "lockToolTip"]
        function openOnes() {
            return names.filter(n => findChild(tips, n).opened || findChild(tips, n).visible)
        }
        tips.showToolTips()
        compare(JSON.stringify(openOnes().sort()), JSON.stringify(["lockToolTip", "nextToolTip", "prevToolTip", "userToolTip"]))
        tips.showToolBarToolTip()
        tips.hideToolTips()
        compare(JSON.stringify(openOnes()), JSON.stringify(["toolBarToolTip"]))
        tips.hideToolBarToolTip()
        tips.isShowToolBarToolTip = true
        tips.showToolTips()
        tips.showHeaderWidgetPopupToolTip()
        compare(openOnes().length, 6)
        tips.hideToolTips()
        compare(openOnes().length, 0)
        fuzzyCompare(findChild(tips, "prevToolTip").x, 1280 - s(529) - s(24), 0.01)
        fuzzyCompare(findChild(tips, "nextToolTip").x, 1280 - s(432) - s(24), 0.01)
        compare(findChild(tips, "menuToolTip").toolTipText, "/ - Enter")
        tips.showNextToolTip(); tips.showPrevToolTip()
        compare(openOnes().length, 2)
        tips.hideNextToolTip(); tips.hidePrevButnToolTip()
        compare(openOnes().length, 0)
    }
}
