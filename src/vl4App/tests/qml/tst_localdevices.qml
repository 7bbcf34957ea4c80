import QtQuick
import QtTest
import VlTest
import vl4App

// The devices of the local sync on the screens: the device widget of the
// settings page (ages, freshness colours, kind and master badges) and the
// device entries of the header's status popup.
TestCase {
    id: testCase
    name: "LocalDevices"
    width: 1280
    height: 800
    visible: true
    when: windowShown

    TestListModel {
        id: devices
        roles: ["name", "uuid", "type", "isMaster", "lastHeartbeat", "terminalUserId", "online"]
    }

    QtObject {
        id: fakeCore
        property QtObject settingspage: QtObject {
            property var themeModel: []
            property var langModel: []
            property var currentLang: ({ "name": "Русский", "action": "ru_RU" })
        }
        property QtObject localSyncDBService: QtObject {
            property var deviceModel: devices
        }
    }

    Component {
        id: widgetComponent
        MqttDeviceWidget {
            width: 600
            height: 400
            model: devices
        }
    }

    Component {
        id: settingsComponent
        SettingsPage {
            width: testCase.width
            height: testCase.height
            core: fakeCore
        }
    }

    Component {
        id: popupComponent
        StatusConnectPopup {
            httpConnected: true
            localSyncIsEnabled: true
            typeLocalSync: "websocket"
            localSyncIsConnected: true
            localDeviceModel: devices
        }
    }

    function nowSeconds() {
        return Math.floor(Date.now() / 1000)
    }

    function row(name, type, master, heardSecondsAgo, online) {
        return { "name": name, "uuid": "kt-" + name, "type": type, "isMaster": master,
                 "lastHeartbeat": heardSecondsAgo < 0 ? 0 : nowSeconds() - heardSecondsAgo,
                 "terminalUserId": -1, "online": online === undefined ? true : online }
    }

    function rowsOf(view) {
        const list = findChild(view, "deviceList")
        list.forceLayout()
        const rows = []
        for (let i = 0; i < list.contentItem.children.length; ++i) {
            const child = list.contentItem.children[i]
            if (child.objectName === "deviceRow")
                rows.push(child)
        }
        return rows.sort((a, b) => a.y - b.y)
    }

    function cleanup() {
        devices.reset([])
    }

    function test_agesAndBadges() {
        devices.reset([row("Bar", "terminal", true, 4), row("Hall", "kitchen", false, 15),
                       row("Pack", "package", false, 40), row("Never", "queue", false, -1),
                       row("Other", "fridge", false, 2)])
        const view = createTemporaryObject(widgetComponent, testCase)
        compare(findChild(view, "titleLabel").text, "Устройства в сети")
        const rows = rowsOf(view)
        compare(rows.length, 5)
        compare(findChild(rows[0], "ageLabel").text, " -0 c", "a new row shows 0 until the first tick")
        // After a tick every row shows its age in whole seconds, coloured by freshness.
        const heardAgo = [4, 15, 40, nowSeconds()]
        for (let i = 0; i < 4; ++i) {
            tryVerify(() => rows[i].diff >= heardAgo[i] - 1, 3000)
            compare(findChild(rows[i], "ageLabel").text, view.ageText(rows[i].diff))
            compare(findChild(rows[i], "ageLabel").color, view.freshnessColor(rows[i].diff))
            compare(findChild(rows[i], "statusDot").color, view.freshnessColor(rows[i].diff))
        }
        compare(findChild(rows[3], "ageLabel").color, Theme.colorRed, "never heard: red")

        compare(findChild(rows[0], "kindBadge").text, "Терминал")
        compare(findChild(rows[1], "kindBadge").text, "Кухня")
        compare(findChild(rows[2], "kindBadge").text, "Сборка")
        compare(findChild(rows[3], "kindBadge").text, "Очередь")
        verify(!findChild(rows[4], "kindBadge").visible, "a kind without a badge text shows none")
        verify(findChild(rows[0], "masterBadge").visible)
        compare(findChild(rows[0], "masterBadge").text, "Главный")
        verify(!findChild(rows[1], "masterBadge").visible)
        compare(findChild(rows[0], "nameLabel").text, "Bar")

        // The master changes: the badge follows the model.
        devices.setValues(0, { "isMaster": false })
        devices.setValues(1, { "isMaster": true })
        verify(!findChild(rows[0], "masterBadge").visible)
        verify(findChild(rows[1], "masterBadge").visible)
    }

    function test_aHeartbeatStampedBeforeTheClockWasSetBackIsFresh() {
        // Heard a moment ago, stamped an hour "ahead" of the clock set back since.
        const ahead = row("Bar", "terminal", false, 0)
        ahead.lastHeartbeat = nowSeconds() + 3600
        devices.reset([ahead])
        const view = createTemporaryObject(widgetComponent, testCase)
        const rows = rowsOf(view)
        compare(rows.length, 1)
        rows[0].tick()
        compare(rows[0].diff, 0)
        compare(findChild(rows[0], "ageLabel").text, " -0 c")
        compare(findChild(rows[0], "ageLabel").color, Theme.colorGreen)
    }

    function test_freshness_data() {
        return [
            { tag: "4 s", diff: 4, color: Theme.colorGreen, text: " -4 c" },
            { tag: "9 s", diff: 9, color: Theme.colorGreen, text: " -9 c" },
            { tag: "10 s", diff: 10, color: Theme.colorOrange, text: " -10 c" },
            { tag: "29 s", diff: 29, color: Theme.colorOrange, text: " -29 c" },
            { tag: "30 s", diff: 30, color: Theme.colorRed, text: " -30 c" }
        ]
    }

    function test_freshness(data) {
        const view = createTemporaryObject(widgetComponent, testCase)
        compare(view.freshnessColor(data.diff), data.color)
        compare(view.ageText(data.diff), data.text)
    }

    function test_emptyListShowsTheTitleOnly() {
        const view = createTemporaryObject(widgetComponent, testCase)
        compare(rowsOf(view).length, 0)
        verify(findChild(view, "titleLabel").visible)
    }

    function test_settingsPageShowsTheDevicesOfTheLocalSync() {
        devices.reset([row("Bar", "kitchen", true, 1)])
        const page = createTemporaryObject(settingsComponent, testCase)
        page.openPanel("open_mqtt")
        const panel = findChild(page, "devicesPanel")
        verify(panel !== null)
        compare(panel.model, devices)
        compare(rowsOf(panel).length, 1)
        page.openPanel("open_theme")
        tryVerify(() => findChild(page, "devicesPanel") === null)
    }

    function test_statusPopupShowsWhoIsConnected() {
        devices.reset([row("Bar", "kitchen", true, 1, true), row("Hall", "kitchen", false, 100, false)])
        const popup = createTemporaryObject(popupComponent, testCase)
        popup.open()
        const flow = findChild(popup.contentItem, "deviceFlow")
        const dots = []
        for (let i = 0; i < flow.children.length; ++i) {
            if (flow.children[i].objectName === "deviceEntry")
                dots.push(findChild(flow.children[i], "deviceDot"))
        }
        compare(dots.length, 2)
        compare(dots[0].color, Theme.colorGreen)
        compare(dots[1].color, Theme.colorRed)
    }
}
