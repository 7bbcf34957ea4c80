// Checks a list of codes by the fiscal storage only and keeps each of them.
var marks = require('rvk10_marks');
var steps = require('rvk10_tasks');

var entries = steps.checkedEntries(marks.validateListTask, marks.executeAddMarksToBuffer);
var validateTask = entries.validateTask;
var execute = entries.execute;
