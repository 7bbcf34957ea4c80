// Whether the current code's check is finished, with the server's answer once it is.
var marks = require('rvk10_marks');

function execute(task) {
    return marks.executeGetMarkingCodeValidationStatus();
}
