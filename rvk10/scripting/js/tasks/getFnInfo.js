// The fiscal storage: format versions, registrations, validity, serial, version, phase, warnings.
var utils = require('rvk10_utils');
var steps = require('rvk10_tasks');

var PHASES = {};
PHASES[Rvk.LIBRVK_FNS_INITIAL] = 'init';
PHASES[Rvk.LIBRVK_FNS_CONFIGURED] = 'configured';
PHASES[Rvk.LIBRVK_FNS_FISCAL_MODE] = 'fiscalMode';
PHASES[Rvk.LIBRVK_FNS_POSTFISCAL_MODE] = 'postFiscalMode';
PHASES[Rvk.LIBRVK_FNS_ACCESS_ARCHIVE] = 'accessArchive';

function execute(task) {
    var info = {};
    if (!steps.queryFn(Rvk.LIBRVK_FNDT_FFD_VERSIONS))
        return Rvk.error();
    steps.putName(info, 'ffdVersion', steps.FFD_NAMES, Rvk.getParamInt(Rvk.LIBRVK_PARAM_DEVICE_FFD_VERSION));
    steps.putName(info, 'fnFfdVersion', steps.FFD_NAMES, Rvk.getParamInt(Rvk.LIBRVK_PARAM_FN_FFD_VERSION));
    if (!steps.queryFn(Rvk.LIBRVK_FNDT_VALIDITY))
        return Rvk.error();
    info.numberOfRegistrations = Rvk.getParamInt(Rvk.LIBRVK_PARAM_REGISTRATIONS_COUNT);
    info.registrationsRemaining = Rvk.getParamInt(Rvk.LIBRVK_PARAM_REGISTRATIONS_REMAIN);
    info.validityDate = utils.dateToIsoString(Rvk.getParamDateTime(Rvk.LIBRVK_PARAM_DATE_TIME));
    if (!steps.queryFn(Rvk.LIBRVK_FNDT_FN_INFO))
        return Rvk.error();
    info.serial = Rvk.getParamString(Rvk.LIBRVK_PARAM_SERIAL_NUMBER);
    info.version = Rvk.getParamString(Rvk.LIBRVK_PARAM_FN_VERSION);
    info.execution = Rvk.getParamString(Rvk.LIBRVK_PARAM_FN_EXECUTION);
    info.fnContainsKeysUpdaterServerUri = Rvk.getParamBool(Rvk.LIBRVK_PARAM_FN_CONTAINS_KEYS_UPDATER_SERVER_URI);
    var state = Rvk.getParamInt(Rvk.LIBRVK_PARAM_FN_STATE);
    info.livePhase = Object.prototype.hasOwnProperty.call(PHASES, state) ? PHASES[state] : 'unknown';
    info.warnings = steps.fnWarnings();
    return Rvk.ok({fnInfo: info});
}
