// Closes the fiscal storage's archive for good.
var registration = require('rvk10_registration');

var validateTask = registration.archiveValidator;
var execute = registration.closeArchive;
