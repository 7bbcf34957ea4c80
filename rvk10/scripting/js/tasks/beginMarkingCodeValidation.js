// Starts the check of one marking code and answers the fiscal storage's offline result.
var marks = require('rvk10_marks');
var steps = require('rvk10_tasks');

var entries = steps.checkedEntries(marks.validateBeginTask, marks.executeBeginMarkingCodeValidation);
var validateTask = entries.validateTask;
var execute = entries.execute;
