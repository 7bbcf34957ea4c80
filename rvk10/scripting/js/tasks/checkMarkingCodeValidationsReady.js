// Whether every started check of a code is finished.
function execute(task) {
    if (Rvk.checkMarkingCodeValidationsReady() < 0)
        return Rvk.error();
    return Rvk.ok({validationReady: Rvk.getParamBool(Rvk.LIBRVK_PARAM_MARKING_CODE_VALIDATION_READY)});
}
