// A correction receipt of the task's type, in the form the register's format version takes.
var correction = require('rvk10_base_correction');

var validateTask = correction.correctionEntry(correction.validateOldCorrection, correction.validateNewCorrection, false);
var execute = correction.correctionEntry(correction.executeOldCorrection, correction.executeNewCorrection, false);
