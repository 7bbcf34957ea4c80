// The exchange with the marking system: notices not sent yet, the last errors, the warnings.
var steps = require('rvk10_tasks');

function execute(task) {
    return steps.exchangeStatus(Rvk.LIBRVK_FNDT_ISM_EXCHANGE_STATUS, Rvk.LIBRVK_FNDT_ISM_ERRORS, 'ism');
}
