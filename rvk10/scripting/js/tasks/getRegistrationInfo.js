// The register's registration: the organisation, the device, the data operator, the marking
// system, and the settings of their connections.
var utils = require('rvk10_utils');
var steps = require('rvk10_tasks');

var TAXATION_BITS = [[Rvk.LIBRVK_TT_OSN, 'osn'], [Rvk.LIBRVK_TT_USN_INCOME, 'usnIncome'],
                     [Rvk.LIBRVK_TT_USN_INCOME_OUTCOME, 'usnIncomeOutcome'], [Rvk.LIBRVK_TT_ENVD, 'envd'],
                     [Rvk.LIBRVK_TT_ESN, 'esn'], [Rvk.LIBRVK_TT_PATENT, 'patent']];
var AGENT_BITS = Object.keys(utils.AGENT_TYPES).map(function (name) { return [utils.AGENT_TYPES[name], name]; });
var USAGE_BITS = [['machineInstallation', 1, 1221], ['bso', 2, 1110], ['internet', 5, 1108], ['excise', 6, 1207],
                  ['service', 9, 1109], ['gambling', 10, 1193], ['lottery', 11, 1126]];
var CHANNELS = {1: 'usb', 2: 'ethernet', 3: 'wifi', 4: 'gsm', 5: 'proto', 6: 'tcpipOsStack'};

function bitNames(value, bits) {
    return bits.filter(function (bit) { return (value & bit[0]) !== 0; }).map(function (bit) { return bit[1]; });
}

function setting(id) {
    Rvk.setParam(Rvk.LIBRVK_PARAM_SETTING_ID, id);
    Rvk.readDeviceSetting();
}

function settingText(id) {
    setting(id);
    return Rvk.getParamString(Rvk.LIBRVK_PARAM_SETTING_VALUE);
}

function settingNumber(id) {
    setting(id);
    return Rvk.getParamInt(Rvk.LIBRVK_PARAM_SETTING_VALUE);
}

// The usage flags: from the last registration's tag 1290 on format 1.2, else from their tags;
// null when the registration cannot be read.
function usageFlags(device, ffd12) {
    var bits;
    if (ffd12) {
        if (!steps.queryFn(Rvk.LIBRVK_FNDT_LAST_REGISTRATION))
            return null;
        Rvk.setParam(Rvk.LIBRVK_PARAM_FN_DATA_TYPE, Rvk.LIBRVK_FNDT_REGISTRATION_TLV);
        Rvk.setParam(Rvk.LIBRVK_PARAM_REGISTRATION_NUMBER, Rvk.getParamInt(Rvk.LIBRVK_PARAM_REGISTRATIONS_COUNT));
        Rvk.setParam(Rvk.LIBRVK_PARAM_TAG_NUMBER, 1290);
        if (Rvk.fnQueryData() < 0)
            return null;
        bits = Rvk.getParamInt(Rvk.LIBRVK_PARAM_TAG_VALUE);
    }
    USAGE_BITS.forEach(function (flag) {
        device[flag[0]] = ffd12 ? (bits & (1 << flag[1])) !== 0 : Rvk.getParamBool(flag[2]);
    });
    return device;
}

function execute(task) {
    if (!steps.queryFn(Rvk.LIBRVK_FNDT_REG_INFO))
        return Rvk.error();
    var paymentsAddress = Rvk.getParamString(1009);
    var organization = {
        name: Rvk.getParamString(1048),
        vatin: Rvk.getParamString(1018),
        email: Rvk.getParamString(1117),
        taxationTypes: bitNames(Rvk.getParamInt(1062), TAXATION_BITS),
        agents: bitNames(Rvk.getParamInt(1057), AGENT_BITS),
        paymentsAddress: paymentsAddress,
        address: paymentsAddress
    };
    var paymentsPlace = Rvk.getParamString(1187);
    var device = {
        paymentsPlace: paymentsPlace,
        fnsUrl: Rvk.getParamString(1060),
        registrationNumber: Rvk.getParamString(1037),
        offlineMode: Rvk.getParamBool(1002),
        encryption: Rvk.getParamBool(1056),
        autoMode: Rvk.getParamBool(1001),
        machineNumber: Rvk.getParamString(1036),
        paymentsAddress: paymentsPlace
    };
    var version = Rvk.getParamInt(1209);
    var ffd12 = version >= Rvk.LIBRVK_FFD_1_2;
    if (ffd12) {
        [['marking', Rvk.LIBRVK_PARAM_TRADE_MARKED_PRODUCTS], ['pawnShop', Rvk.LIBRVK_PARAM_PAWN_SHOP_ACTIVITY],
         ['insurance', Rvk.LIBRVK_PARAM_INSURANCE_ACTIVITY], ['vending', Rvk.LIBRVK_PARAM_VENDING],
         ['catering', Rvk.LIBRVK_PARAM_CATERING], ['wholesale', Rvk.LIBRVK_PARAM_WHOLESALE]].forEach(function (flag) {
            device[flag[0]] = Rvk.getParamBool(flag[1]);
        });
    }
    steps.putName(device, 'ffdVersion', steps.FFD_NAMES, version);
    var ofd = {name: Rvk.getParamString(1046), vatin: Rvk.getParamString(1017)};
    if (usageFlags(device, ffd12) === null)
        return Rvk.error();
    ofd.host = settingText(273);
    ofd.port = settingNumber(274);
    ofd.dns = settingText(275);
    var defaultTaxation = settingNumber(50);
    TAXATION_BITS.forEach(function (bit) {
        if (bit[0] === defaultTaxation)
            device.defaultTaxationType = bit[1];
    });
    steps.putName(device, 'ofdChannel', CHANNELS, settingNumber(276));
    var answer = {organization: organization, device: device, ofd: ofd};
    if (ffd12)
        answer.ism = {host: settingText(1000), port: settingNumber(1001)};
    return Rvk.ok(answer);
}
