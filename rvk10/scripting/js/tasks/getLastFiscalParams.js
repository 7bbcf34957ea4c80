// The fiscal parameters of the last document, each present when its query succeeded.
var utils = require('rvk10_utils');

function execute(task) {
    return Rvk.ok(utils.getFiscalParams(false));
}
