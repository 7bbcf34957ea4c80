import QtQuick
import QtTest
import vl4App

// What makes a screen readable at a glance: the text on every status fill
// keeps a contrast of at least 4.5:1 in both themes (computed from the
// colours the controls really use), and the note of an empty page settles
// without a binding loop.
TestCase {
    id: testCase
    name: "Readable"
    width: 800
    height: 600
    visible: true
    when: windowShown

    Component {
        id: departmentComponent
        DepartamentDelegate { width: 388; height: 600 }
    }

    Component {
        id: orderComponent
        OrderDelegate { width: 388 }
    }

    Component {
        id: badgeComponent
        VLBadge { size: "m" }
    }

    Component {
        id: dotComponent
        VLNotifyDot { points: 3 }
    }

    Component {
        id: tabsComponent
        DepartamentStatusView {
            width: 388
            height: 40
            statusModel: [
                { "name": "Не готовится", "type": "pending", "color": Theme.colorStatusPending, "count": 1 },
                { "name": "Готовится", "type": "preparing", "color": Theme.colorStatusPreparing, "count": 2 },
                { "name": "Готово", "type": "ready", "color": Theme.colorStatusReady, "count": 3 }
            ]
        }
    }

    Component {
        id: noteComponent
        EmptyPageNote { width: 400; height: 300; text: "Нет заказов" }
    }

    QtObject {
        id: loadingModel
        property bool isLoading: false
    }

    function cleanup() {
        Theme.theme = "dark"
        loadingModel.isLoading = false
    }

    // Relative luminance and contrast ratio as the web's accessibility
    // guidelines define them.
    function luminance(c) {
        const channel = v => v <= 0.03928 ? v / 12.92 : Math.pow((v + 0.055) / 1.055, 2.4)
        return 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b)
    }

    function contrast(a, b) {
        const la = luminance(a)
        const lb = luminance(b)
        return (Math.max(la, lb) + 0.05) / (Math.min(la, lb) + 0.05)
    }

    function verifyReadable(text, fill, what) {
        const ratio = contrast(text, fill)
        verify(ratio >= 4.5, "%1: %2 on %3 has a contrast of %4:1".arg(what).arg(text).arg(fill).arg(ratio.toFixed(2)))
    }

    function test_whiteOnStatusColours_data() {
        return [{ tag: "dark", theme: "dark" }, { tag: "light", theme: "light" }]
    }

    function test_whiteOnStatusColours(data) {
        Theme.theme = data.theme
        compare(Theme.colorTextButton, Qt.color("#FFFFFF"))

        // The status pills of the department columns and the order cards.
        const department = createTemporaryObject(departmentComponent, testCase)
        for (const status of department.statuses)
            verifyReadable(Theme.colorTextButton, status.color, "department pill " + status.type)
        const order = createTemporaryObject(orderComponent, testCase)
        for (const type of ["pending", "preparing", "ready"])
            verifyReadable(Theme.colorTextButton, order.statusesColor[type], "order pill " + type)

        // The counters of the status tabs, with the colour their text has.
        const tabs = createTemporaryObject(tabsComponent, testCase)
        for (const type of ["pending", "preparing", "ready"]) {
            const badge = findChild(findChild(tabs, "statusTab_" + type), "tabBadge")
            verifyReadable(badge.children[0].color, badge.color, "tab counter " + type)
        }

        // Badges that tell a state (connected, done, failed, queued) and the counter dot.
        for (const type of ["secondary", "attention", "system"]) {
            const badge = createTemporaryObject(badgeComponent, testCase, { "type": type, "text": "Подключена" })
            verifyReadable(findChild(badge, "badgeText").color, badge.color, "badge " + type)
        }
        const dot = createTemporaryObject(dotComponent, testCase)
        verifyReadable(dot.item.color, dot.color, "notify dot")
    }

    // The spinner shows while the first load runs, the line once it ended
    // (later loads keep the line), and no step warns of a binding loop.
    function test_emptyPageNoteSettles_data() {
        return [
            { tag: "loading at the start", steps: [true, false, true, false], spinner: [true, false, false, false] },
            { tag: "idle, then a load", steps: [false, true, false], spinner: [false, true, false] }
        ]
    }

    function test_emptyPageNoteSettles(data) {
        failOnWarning(/[Bb]inding loop/)
        loadingModel.isLoading = data.steps[0]
        const note = createTemporaryObject(noteComponent, testCase, { "model": loadingModel })
        for (let i = 0; i < data.steps.length; ++i) {
            loadingModel.isLoading = data.steps[i]
            compare(note.isLoading, data.spinner[i], "step " + i)
            compare(findChild(note, "emptyPageWaiter").visible, data.spinner[i], "spinner at step " + i)
            compare(findChild(note, "emptyPageText").visible, !data.spinner[i], "line at step " + i)
        }
    }
}
