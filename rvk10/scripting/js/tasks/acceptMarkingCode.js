// Keeps the current, validated code for the next receipt and answers its check flags.
var marks = require('rvk10_marks');

function execute(task) {
    if (Rvk.acceptMarkingCode() < 0)
        return Rvk.error();
    return Rvk.ok({itemInfoCheckResult: marks.getItemInfoCheckResult(
        Rvk.getParamInt(Rvk.LIBRVK_PARAM_MARKING_CODE_ONLINE_VALIDATION_RESULT))});
}
