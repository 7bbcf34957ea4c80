// Starts the check of one marking code and answers the fiscal storage's offline result.
var marks = require('rvk10_marks');

var entries = marks.taskEntries(marks.validateBeginTask, marks.executeBeginMarkingCodeValidation);
var validateTask = entries.validateTask;
var execute = entries.execute;
