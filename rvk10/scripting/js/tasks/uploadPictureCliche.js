// Loads a picture from a file into the register's cliche and answers its number there.
var v = require('rvk10_validators');
var steps = require('rvk10_tasks');

function checks(task) {
    v.mustString(task.fileName, 'fileName');
    v.mustNumberOrMissing(task.scalePercent, 'scalePercent');
    v.mustBooleanOrMissing(task.overwrite, 'overwrite');
    v.mustNumberOrMissing(task.pictureOffset, 'pictureOffset');
}

var entries = steps.checkedEntries(checks, function (task) {
    Rvk.setParam(Rvk.LIBRVK_PARAM_FILENAME, task.fileName);
    Rvk.setParam(Rvk.LIBRVK_PARAM_SCALE_PERCENT, task.scalePercent, Rvk.IGNORE_IF_EMPTY);
    Rvk.setParam(Rvk.LIBRVK_PARAM_OVERWRITE, task.overwrite, Rvk.IGNORE_IF_EMPTY);
    Rvk.setParam(Rvk.LIBRVK_PARAM_LEFT_MARGIN, task.pictureOffset, Rvk.IGNORE_IF_EMPTY);
    if (Rvk.uploadPictureCliche() < 0)
        return Rvk.error();
    return Rvk.ok({pictureNumber: Rvk.getParamInt(Rvk.LIBRVK_PARAM_PICTURE_NUMBER)});
});
var validateTask = entries.validateTask;
var execute = entries.execute;
