// The register's model, firmware, serial number, line lengths and format versions.
var steps = require('rvk10_tasks');

function execute(task) {
    if (!steps.queryDevice(Rvk.LIBRVK_DT_STATUS))
        return Rvk.error();
    var info = {
        firmwareVersion: Rvk.getParamString(Rvk.LIBRVK_PARAM_UNIT_VERSION),
        model: Rvk.getParamInt(Rvk.LIBRVK_PARAM_MODEL),
        modelName: Rvk.getParamString(Rvk.LIBRVK_PARAM_MODEL_NAME),
        receiptLineLength: Rvk.getParamInt(Rvk.LIBRVK_PARAM_RECEIPT_LINE_LENGTH),
        receiptLineLengthPix: Rvk.getParamInt(Rvk.LIBRVK_PARAM_RECEIPT_LINE_LENGTH_PIX),
        serial: Rvk.getParamString(Rvk.LIBRVK_PARAM_SERIAL_NUMBER)
    };
    if (!steps.queryDevice(Rvk.LIBRVK_DT_UNIT_VERSION, [[Rvk.LIBRVK_PARAM_UNIT_TYPE, Rvk.LIBRVK_UT_CONFIGURATION]]))
        return Rvk.error();
    info.configurationVersion = Rvk.getParamString(Rvk.LIBRVK_PARAM_UNIT_VERSION);
    Rvk.setParam(Rvk.LIBRVK_PARAM_FN_DATA_TYPE, Rvk.LIBRVK_FNDT_FFD_VERSIONS);
    if (Rvk.fnQueryData() < 0)
        return Rvk.error();
    steps.putName(info, 'ffdVersion', steps.FFD_NAMES, Rvk.getParamInt(Rvk.LIBRVK_PARAM_DEVICE_FFD_VERSION));
    steps.putName(info, 'fnFfdVersion', steps.FFD_NAMES, Rvk.getParamInt(Rvk.LIBRVK_PARAM_FN_FFD_VERSION));
    return Rvk.ok({deviceInfo: info});
}
