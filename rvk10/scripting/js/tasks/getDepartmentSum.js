// The sums of departments 1 to 5 by receipt type.
var utils = require('rvk10_utils');
var steps = require('rvk10_tasks');

function execute(task) {
    var sums = {};
    for (var department = 1; department <= 5; ++department) {
        var byType = sums['department' + department] = {};
        for (var name in utils.RECEIPT_TYPES) {
            if (!steps.queryDevice(Rvk.LIBRVK_DT_DEPARTMENT_SUM, [[Rvk.LIBRVK_PARAM_RECEIPT_TYPE, utils.RECEIPT_TYPES[name]],
                                                                  [Rvk.LIBRVK_PARAM_DEPARTMENT, department]]))
                return Rvk.error();
            byType[name] = Rvk.getParamDouble(Rvk.LIBRVK_PARAM_SUM);
        }
    }
    return Rvk.ok({departmentSum: sums});
}
