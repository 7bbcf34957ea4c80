// The register's fiscal life: registration, re-registration with changed data or a new fiscal
// storage, and the closing of the archive. The exchange settings are written before the
// fiscal-storage operation and written back when the register refuses it, so a refused change
// leaves the register as it was.
var utils = require('rvk10_utils');
var v = require('rvk10_validators');
var steps = require('rvk10_tasks');

var IGNORE = Rvk.IGNORE_IF_EMPTY;
var CHANNELS = {usb: 1, ethernet: 2, wifi: 3, gsm: 4, proto: 5, tcpipOsStack: 6};
var REASONS_105 = {fnChange: 1, ofdChange: 2, attributesChange: 3, settingsChange: 4};
var DEVICE_FLAGS = [['offlineMode', 1002], ['machineInstallation', 1221], ['bso', 1110], ['encryption', 1056],
                    ['autoMode', 1001], ['internet', 1108], ['service', 1109], ['excise', 1207], ['gambling', 1193],
                    ['lottery', 1126], ['pawnShop'], ['insurance'], ['marking'], ['vending'], ['catering'], ['wholesale']];
var ACTIVITIES = [['pawnShop', Rvk.LIBRVK_PARAM_PAWN_SHOP_ACTIVITY], ['insurance', Rvk.LIBRVK_PARAM_INSURANCE_ACTIVITY],
                  ['marking', Rvk.LIBRVK_PARAM_TRADE_MARKED_PRODUCTS], ['vending', Rvk.LIBRVK_PARAM_VENDING],
                  ['catering', Rvk.LIBRVK_PARAM_CATERING], ['wholesale', Rvk.LIBRVK_PARAM_WHOLESALE]];
var TAG_ORDER = [['ofd', 'vatin', 1017], ['ofd', 'name', 1046], ['organization', 'name', 1048], ['', 'paymentsAddress', 1009],
                 ['organization', 'email', 1117], ['', 'paymentsPlace', 1187], ['device', 'offlineMode', 1002],
                 ['device', 'encryption', 1056], ['device', 'service', 1109], ['device', 'excise', 1207],
                 ['device', 'gambling', 1193], ['device', 'lottery', 1126], ['device', 'bso', 1110],
                 ['device', 'internet', 1108], ['device', 'machineInstallation', 1221], ['device', 'fnsUrl', 1060],
                 ['device', 'autoMode', 1001]];

// The kinds of registration: the operation, whether the register must already be registered,
// whether re-registration reasons are given.
var KINDS = {
    registration: {operation: Rvk.LIBRVK_FNOP_REGISTRATION, registered: false, reasons: false},
    changeRegistrationParameters: {operation: Rvk.LIBRVK_FNOP_CHANGE_PARAMETERS, registered: true, reasons: true},
    fnChange: {operation: Rvk.LIBRVK_FNOP_CHANGE_FN, registered: true, reasons: true}
};

function words(list, name, dict) {
    v.mustArrayOrMissing(list, name);
    v.eachElement(list || [], name, function (word) { v.mustStringValues(word, '', Object.keys(dict)); });
}

// The checks of a registration task; a format 1.05 re-registration needs its reason here,
// before anything on the register changes.
function validateRegistration(task, type) {
    v.validateOperator(task.operator);
    v.mustBooleanOrMissing(task.electronically, 'electronically');
    if (KINDS[type].reasons) {
        v.mustArrayOrMissing(task.changeInfoReasons, 'changeInfoReasons');
        v.eachElement(task.changeInfoReasons || [], 'changeInfoReasons', function (n) { v.mustNumber(n, ''); });
    }
    v.mustObjectValidator(task.organization, 'organization', function (o) {
        v.mustStringsOrMissing(o, ['name', 'vatin', 'email', 'address', 'paymentsAddress']);
        words(o.taxationTypes, 'taxationTypes', utils.TAXATION_TYPES);
        words(o.agents, 'agents', utils.AGENT_TYPES);
    });
    v.mustObjectValidator(task.device, 'device', function (d) {
        v.mustStringsOrMissing(d, ['registrationNumber', 'fnsUrl', 'machineNumber', 'paymentsAddress', 'paymentsPlace']);
        DEVICE_FLAGS.forEach(function (flag) { v.mustBooleanOrMissing(d[flag[0]], flag[0]); });
        // Without a list of the organisation's systems no default one can be among them.
        v.mustStringOrMissingValues(d.defaultTaxationType, 'defaultTaxationType', task.organization.taxationTypes || []);
        v.mustStringOrMissingValues(d.ofdChannel, 'ofdChannel', Object.keys(CHANNELS));
        v.mustStringValues(d.ffdVersion, 'ffdVersion', Object.keys(utils.FFD_VERSIONS));
    });
    v.mustObjectValidator(task.ofd, 'ofd', function (o) {
        v.mustStringsOrMissing(o, ['name', 'vatin', 'host', 'dns']);
        v.mustNumberOrMissing(o.port, 'port');
    });
    v.mustObjectOrMissingValidator(task.additionalAttribute, 'additionalAttribute', v.validateAdditionalAttributeReport);
    if (type === 'changeRegistrationParameters' && task.device.ffdVersion === '1.05' &&
            !Object.prototype.hasOwnProperty.call(REASONS_105, task.reason))
        throw v.InvalidJsonValueError('reason', String(task.reason));
}

function present(value) {
    return value !== undefined && value !== null && value !== '';
}

// The exchange settings of the task: [id, value, tolerated codes], in writing order.
function settingsOf(task, version, offline) {
    var exchange = offline ? null : [Rvk.LIBRVK_ERROR_NOT_SUPPORTED];
    var list = [];
    var ofd = task.ofd;
    if (present(ofd.host))
        list.push([273, ofd.host, exchange]);
    if (present(ofd.port) && ofd.port >= 0)
        list.push([274, ofd.port, exchange]);
    if (present(ofd.dns))
        list.push([275, ofd.dns, exchange]);
    if (present(task.device.ofdChannel))
        list.push([276, CHANNELS[task.device.ofdChannel], exchange]);
    var ism = task.ism;
    if (version >= Rvk.LIBRVK_FFD_1_2 && ism !== null && typeof ism === 'object') {
        if (present(ism.host))
            list.push([1000, ism.host, exchange]);
        if (present(ism.port) && ism.port >= 0)
            list.push([1001, ism.port, exchange]);
    }
    if (present(task.device.defaultTaxationType))
        list.push([50, utils.TAXATION_TYPES[task.device.defaultTaxationType],
                   [Rvk.LIBRVK_ERROR_NOT_SUPPORTED, Rvk.LIBRVK_ERROR_INVALID_SCRIPT_NUMBER, Rvk.LIBRVK_ERROR_SCRIPTS_FAULT]]);
    return list;
}

function readSetting(id, value) {
    Rvk.setParam(Rvk.LIBRVK_PARAM_SETTING_ID, id);
    if (Rvk.readDeviceSetting() < 0)
        return undefined;
    return typeof value === 'number' ? Rvk.getParamInt(Rvk.LIBRVK_PARAM_SETTING_VALUE)
                                     : Rvk.getParamString(Rvk.LIBRVK_PARAM_SETTING_VALUE);
}

function writeSetting(id, value) {
    Rvk.setParam(Rvk.LIBRVK_PARAM_SETTING_ID, id);
    Rvk.setParam(Rvk.LIBRVK_PARAM_SETTING_VALUE, value);
    return Rvk.writeDeviceSetting() >= 0;
}

// Writes the settings, each after reading the value it replaces into saved; null, or the
// failure (with what was written so far restored).
function writeSettings(list, saved) {
    for (var i = 0; i < list.length; ++i) {
        var previous = readSetting(list[i][0], list[i][1]);
        if (writeSetting(list[i][0], list[i][1])) {
            if (previous !== undefined)
                saved.push([list[i][0], previous]);
            continue;
        }
        var tolerated = list[i][2];
        if (tolerated === null || tolerated.indexOf(Rvk.errorCode()) >= 0)
            continue;
        var failure = Rvk.error();
        restoreSettings(saved);
        return failure;
    }
    if (Rvk.commitSettings() < 0) {
        var refused = Rvk.error();
        restoreSettings(saved);
        return refused;
    }
    return null;
}

// Writes back the settings changed for a refused operation; their own failures are not looked at.
function restoreSettings(saved) {
    if (saved.length === 0)
        return;
    for (var i = saved.length - 1; i >= 0; --i)
        writeSetting(saved[i][0], saved[i][1]);
    Rvk.commitSettings();
}

function orOf(list, dict) {
    var value = 0;
    (list || []).forEach(function (word) { value |= dict[word] || 0; });
    return value;
}

// The re-registration reasons: tag 1101 in format 1.05, else tag 1205 of reason bits.
function setReasons(task, type, version) {
    if (version === Rvk.LIBRVK_FFD_1_0_5) {
        Rvk.setParam(1101, type === 'registration' ? 0 : type === 'fnChange' ? 1 : REASONS_105[task.reason]);
        return;
    }
    var bits = type === 'fnChange' ? 1 : 0;
    if (type !== 'registration')
        (task.changeInfoReasons || []).forEach(function (n) { bits |= 1 << n; });
    Rvk.setParam(1205, bits >>> 0);
}

function setTags(task, type, version) {
    var organization = task.organization, device = task.device;
    var ofdVatin = device.offlineMode === true ? '000000000000' : task.ofd.vatin;
    var places = {
        paymentsAddress: present(organization.paymentsAddress) ? organization.paymentsAddress : organization.address,
        paymentsPlace: present(device.paymentsPlace) ? device.paymentsPlace : device.paymentsAddress
    };
    if (type !== 'changeRegistrationParameters') {
        Rvk.setParam(1037, device.registrationNumber, IGNORE);
        Rvk.setParam(1018, organization.vatin, IGNORE);
    }
    TAG_ORDER.forEach(function (t) {
        var value = t[0] === '' ? places[t[1]] : t[0] === 'ofd' && t[1] === 'vatin' ? ofdVatin : task[t[0]][t[1]];
        Rvk.setParam(t[2], value, IGNORE);
    });
    if (device.autoMode === true)
        Rvk.setParam(1036, device.machineNumber, IGNORE);
    Rvk.setParam(1209, version);
    Rvk.setParam(1062, orOf(organization.taxationTypes, utils.TAXATION_TYPES));
    if (version < Rvk.LIBRVK_FFD_1_2)
        Rvk.setParam(1057, orOf(organization.agents, utils.AGENT_TYPES));
    else
        ACTIVITIES.forEach(function (a) { Rvk.setParam(a[1], device[a[0]], IGNORE); });
}

// The fiscal-storage operation with the parameters set before it: null when it is done (also
// when it failed but the register closed the document), else the failure.
function fnOperationStep(checkFiscal) {
    if (Rvk.fnOperation() >= 0)
        return null;
    var failure = Rvk.error();
    if (failure.error === Rvk.LIBRVK_ERROR_DENIED_IN_CLOSED_SHIFT)
        return failure;
    if (Rvk.checkDocumentClosed() < 0 || !Rvk.getParamBool(Rvk.LIBRVK_PARAM_DOCUMENT_CLOSED))
        return failure;
    if (checkFiscal) {
        steps.queryDevice(Rvk.LIBRVK_DT_STATUS);
        if (!Rvk.getParamBool(Rvk.LIBRVK_PARAM_FISCAL))
            return failure;
    }
    return null;
}

// The register's offline flag: for a change of parameters the registered one unless the task
// gives it; undefined when it cannot be read.
function offlineFlag(task, type) {
    var registered = false;
    if (type === 'changeRegistrationParameters') {
        Rvk.setParam(Rvk.LIBRVK_PARAM_FN_DATA_TYPE, Rvk.LIBRVK_FNDT_TAG_VALUE);
        Rvk.setParam(Rvk.LIBRVK_PARAM_TAG_NUMBER, 1002);
        if (Rvk.fnQueryData() < 0)
            return undefined;
        registered = Rvk.getParamBool(Rvk.LIBRVK_PARAM_TAG_VALUE);
    }
    return typeof task.device.offlineMode === 'boolean' ? task.device.offlineMode : registered;
}

function registrationEntries(type) {
    var kind = KINDS[type];
    var checks = function (task) { validateRegistration(task, type); };
    return {
        validateTask: steps.validator(checks),
        execute: function (task) {
            var invalid = v.check(task, checks);
            if (invalid)
                return invalid;
            Rvk.continuePrint();
            var failed = steps.cancelStep();
            if (failed)
                return failed;
            if (!steps.queryDevice(Rvk.LIBRVK_DT_STATUS))
                return Rvk.error();
            if (kind.registered && !Rvk.getParamBool(Rvk.LIBRVK_PARAM_FISCAL))
                return Rvk.result(Rvk.LIBRVK_ERROR_FISCAL_PRINTER_NOT_ACTIVATED);
            if (Rvk.getParamInt(Rvk.LIBRVK_PARAM_SHIFT_STATE) !== Rvk.LIBRVK_SS_CLOSED)
                return Rvk.result(Rvk.LIBRVK_ERROR_DENIED_IN_OPENED_SHIFT);
            var offline = offlineFlag(task, type);
            if (offline === undefined)
                return Rvk.error();
            var version = utils.FFD_VERSIONS[task.device.ffdVersion];
            failed = steps.operatorStep(task);
            if (failed)
                return failed;
            var saved = [];
            failed = writeSettings(settingsOf(task, version, offline), saved);
            if (failed)
                return failed;
            Rvk.setParam(Rvk.LIBRVK_PARAM_FN_OPERATION_TYPE, kind.operation);
            Rvk.setParam(Rvk.LIBRVK_PARAM_REPORT_ELECTRONICALLY, task.electronically, IGNORE);
            setReasons(task, type, version);
            setTags(task, type, version);
            steps.additionalAttributeStep(task);
            failed = fnOperationStep(type === 'registration');
            if (failed) {
                restoreSettings(saved);
                return failed;
            }
            return utils.getFiscalDocumentResult();
        }
    };
}

var ARCHIVE_KEYS = ['operator', 'electronically', 'additionalAttribute', 'address', 'paymentAddress'];

function archiveChecks(task) {
    steps.validateShared(task, ARCHIVE_KEYS);
}

function closeArchive(task) {
    var failed = steps.prologue(task, archiveChecks);
    if (failed)
        return failed;
    Rvk.setParam(Rvk.LIBRVK_PARAM_FN_OPERATION_TYPE, Rvk.LIBRVK_FNOP_CLOSE_ARCHIVE);
    Rvk.setParam(Rvk.LIBRVK_PARAM_REPORT_ELECTRONICALLY, task.electronically, IGNORE);
    steps.attributeStep(task);
    failed = fnOperationStep(false);
    return failed || utils.getFiscalDocumentResult();
}

exports.registrationEntries = registrationEntries;
exports.archiveValidator = steps.validator(archiveChecks);
exports.closeArchive = closeArchive;
