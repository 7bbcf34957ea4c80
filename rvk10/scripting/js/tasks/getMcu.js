// The register's controller, printer driver and memory chips.
var steps = require('rvk10_tasks');

function validateTask(task) {
    return Rvk.ok();
}

function execute(task) {
    if (!steps.queryDevice(Rvk.LIBRVK_DT_MCU_INFO))
        return Rvk.error();
    return Rvk.ok({
        mcu: {sn: Rvk.getParamString(Rvk.LIBRVK_PARAM_MCU_SN), partId: Rvk.getParamString(Rvk.LIBRVK_PARAM_MCU_PART_ID),
              partName: Rvk.getParamString(Rvk.LIBRVK_PARAM_MCU_PART_NAME)},
        printer: {driverName: Rvk.getParamString(Rvk.LIBRVK_PARAM_PRINTER_DRIVER_NAME)},
        dataFlash: {jedecId: Rvk.getParamInt(Rvk.LIBRVK_PARAM_DATAFLASH_JEDEC_ID),
                    name: Rvk.getParamString(Rvk.LIBRVK_PARAM_DATAFLASH_NAME),
                    size: Rvk.getParamInt(Rvk.LIBRVK_PARAM_DATAFLASH_SIZE)},
        framEeprom: {name: Rvk.getParamString(Rvk.LIBRVK_PARAM_FRAM_EEPROM_NAME),
                     size: Rvk.getParamInt(Rvk.LIBRVK_PARAM_FRAM_EEPROM_SIZE)}
    });
}
