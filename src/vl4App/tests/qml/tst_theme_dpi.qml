import QtQuick
import QtTest
import vl4App

TestCase {
    id: testCase
    name: "ThemeDpi"

    property real savedDpi: 0

    function initTestCase() {
        savedDpi = DpiSettings.dpi
    }

    function cleanup() {
        DpiSettings.dpi = savedDpi
        DpiSettings.parentWidth = 0
        Theme.theme = "dark"
    }

    function test_scaling_data() {
        return [
            { tag: "100 dpi", dpi: 100, x: 24, expected: 24 },
            { tag: "119.9 dpi", dpi: 119.9, x: 24, expected: 24 },
            { tag: "120 dpi", dpi: 120, x: 24, expected: 18 },
            { tag: "132 dpi", dpi: 132, x: 24, expected: 19.8 },
            { tag: "160 dpi", dpi: 160, x: 24, expected: 24 },
            { tag: "326 dpi", dpi: 326, x: 24, expected: 48.9 },
            { tag: "zero", dpi: 326, x: 0, expected: 0 }
        ]
    }

    function test_scaling(data) {
        DpiSettings.dpi = data.dpi
        fuzzyCompare(DpiSettings.scaling(data.x), data.expected, 1e-9)
    }

    function test_intPropertyKeepsIntegerPart() {
        DpiSettings.dpi = 132
        const item = createTemporaryQmlObject(
            "import QtQuick\nimport vl4App\nItem { property int size: DpiSettings.scaling(24); property real exact: DpiSettings.scaling(24) }",
            testCase)
        compare(item.size, 19)
        fuzzyCompare(item.exact, 19.8, 1e-9)
        DpiSettings.dpi = 160
        compare(item.size, 24)
    }

    function test_paddings_data() {
        return [
            { tag: "0", width: 0, padding: 12, sideBar: 56 },
            { tag: "1024", width: 1024, padding: 12, sideBar: 56 },
            { tag: "1025", width: 1025, padding: 8, sideBar: 38 },
            { tag: "1139", width: 1139, padding: 8, sideBar: 38 },
            { tag: "1140", width: 1140, padding: 4, sideBar: 20 },
            { tag: "1279", width: 1279, padding: 4, sideBar: 20 },
            { tag: "1280", width: 1280, padding: 0, sideBar: 0 }
        ]
    }

    function test_paddings(data) {
        DpiSettings.parentWidth = data.width
        compare(DpiSettings.paddingScale, data.padding)
        compare(DpiSettings.sideBarWidth, data.sideBar)
    }

    function test_paddingFunctions_data() {
        return [
            { tag: "padding kept", fn: "paddingScaling", width: 0, x: 10, expected: 10 },
            { tag: "padding equal", fn: "paddingScaling", width: 0, x: 12, expected: 12 },
            { tag: "padding cut", fn: "paddingScaling", width: 0, x: 20, expected: 8 },
            { tag: "padding none", fn: "paddingScaling", width: 1280, x: 20, expected: 20 },
            { tag: "side bar kept", fn: "sideBarScaling", width: 0, x: 40, expected: 40 },
            { tag: "side bar cut", fn: "sideBarScaling", width: 1100, x: 100, expected: 62 }
        ]
    }

    function test_paddingFunctions(data) {
        DpiSettings.parentWidth = data.width
        compare(DpiSettings[data.fn](data.x), data.expected)
    }

    function test_palette_data() {
        return [
            { tag: "colorTextPrimary", dark: "#ffffff", light: "#404040" },
            { tag: "colorTextSecondary", dark: "#9da4ae", light: "#404040" },
            { tag: "colorTextDisable", dark: "#717171", light: "#9da4ae" },
            { tag: "colorBackgroundMain", dark: "#1d1d1d", light: "#f2f2f2" },
            { tag: "colorBackgroundPrimary", dark: "#1d1d1d", light: "#ffffff" },
            { tag: "colorBackgroundSecondary", dark: "#252525", light: "#f2f2f2" },
            { tag: "colorBackgroundAdditive", dark: "#404040", light: "#f2f2f2" },
            { tag: "colorBackgroundFieldComment", dark: "#1d1d1d", light: "#ebedf4" },
            { tag: "colorBackgroundCardPay", dark: "#353535", light: "#ebedf4" },
            { tag: "colorBackgroundBasic", dark: "#252525", light: "#ffffff" },
            { tag: "colorBackgroundBurger", dark: "#404040", light: "#ffffff" },
            { tag: "colorIconPrimary", dark: "#ffffff", light: "#404040" },
            { tag: "colorIconSubsidiary", dark: "#717171", light: "#9da4ae" },
            { tag: "colorDivider", dark: "#1d1d1d", light: "#ebedf4" },
            { tag: "colorStrokeDark", dark: "#404040", light: "#ebedf4" },
            { tag: "colorBrand", dark: "#009cf3", light: "#009cf3" },
            { tag: "colorRed", dark: "#ec4d74", light: "#ec4d74" },
            { tag: "colorGreen", dark: "#64cc64", light: "#64cc64" },
            { tag: "colorOrangeLigher", dark: "#fae3d2", light: "#fae3d2" },
            { tag: "colorTextButton", dark: "#ffffff", light: "#ffffff" },
            { tag: "colorSelected", dark: "#1a009cf3", light: "#1a009cf3" }
        ]
    }

    function test_palette(data) {
        compare(String(Theme[data.tag]), data.dark)
        Theme.theme = "light"
        compare(String(Theme[data.tag]), data.light)
        verify(!Theme.isDark)
        Theme.theme = "dark"
        compare(String(Theme[data.tag]), data.dark)
        verify(Theme.isDark)
    }

    function test_isDarkOnlyForExactName() {
        compare(Theme.theme, "dark")
        verify(Theme.isDark)
        Theme.theme = "Dark"
        verify(!Theme.isDark)
        Theme.theme = "light"
        verify(!Theme.isDark)
    }

    function test_bindingsFollowTheme() {
        const rect = createTemporaryQmlObject(
            "import QtQuick\nimport vl4App\nRectangle { color: Theme.colorBackgroundMain }", testCase)
        compare(String(rect.color), "#1d1d1d")
        Theme.theme = "light"
        compare(String(rect.color), "#f2f2f2")
    }

    function test_deviceSettingTitle_data() {
        return [
            { tag: "BaudRate", key: "BaudRate", title: "Скорость" },
            { tag: "other case", key: "baudrate", title: "baudrate" },
            { tag: "empty", key: "", title: "" },
            { tag: "spelled so", key: "chunks_delay_ms", title: "Задерждка" },
            { tag: "quotes kept", key: "AutoMeasurementUnit",
              title: "Автоматически подавать реквизит \"Мера количества\" (2108) на позицию" },
            { tag: "interface", key: "interface", title: "Интерфейс подключения" },
            { tag: "group Интерфейс", key: "Интерфейс", title: "Интерфейс" },
            { tag: "Model", key: "Model", title: "Модель" },
            { tag: "Модель", key: "Модель", title: "Модель" },
            { tag: "tape_width", key: "tape_width", title: "Ширина ленты" },
            { tag: "unknown", key: "SomethingElse", title: "SomethingElse" }
        ]
    }

    function test_deviceSettingTitle(data) {
        compare(DeviceSettingFields.deviceSettingTitle(data.key), data.title)
    }

    function test_keyboardLayouts_data() {
        return [
            { tag: "ru-RU", code: "ru-RU", counts: [12, 12, 9], first: "Й", last: "Ю" },
            { tag: "en-US", code: "en-US", counts: [10, 10, 7], first: "q", last: "m" },
            { tag: "dig", code: "dig", counts: [10, 11, 9], first: "1", last: "%" }
        ]
    }

    function test_keyboardLayouts(data) {
        const rows = LanguageKeyboard.keyboards[data.code]
        compare(rows.length, 3)
        for (let i = 0; i < 3; ++i) {
            compare(rows[i].length, data.counts[i], "row " + i)
            for (let j = 0; j < rows[i].length; ++j)
                compare(rows[i][j].length, 1)
        }
        compare(rows[0][0], data.first)
        compare(rows[2][rows[2].length - 1], data.last)
        if (data.code !== "dig")
            compare(rows[1][rows[1].length - 1], "\\")
    }

    function test_russianLettersAreCyrillic() {
        const rows = LanguageKeyboard.keyboards["ru-RU"]
        for (let i = 0; i < 3; ++i) {
            for (let j = 0; j < rows[i].length; ++j) {
                const code = rows[i][j].charCodeAt(0)
                if (rows[i][j] !== "\\")
                    verify(code >= 0x0410 && code <= 0x042F, rows[i][j])
            }
        }
    }

    function test_languagesAndNumpad() {
        compare(LanguageKeyboard.availbaleCodes.length, 2)
        compare(LanguageKeyboard.availbaleCodes[0].title, "Русский")
        compare(LanguageKeyboard.availbaleCodes[1].code, "en-US")
        compare(JSON.stringify(LanguageKeyboard.numpads),
                JSON.stringify([["1", "2", "3", "-"], ["4", "5", "6"], ["7", "8", "9"], [",", "0", "."]]))
    }
}
