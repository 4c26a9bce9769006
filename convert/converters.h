#pragma once
// The file converters, in the order the run calls them. Each takes DataSetName and the
// shared tables from the run, and returns what its conversion came to.
#include "convert/run.h"

namespace orv {

Outcome ConvertConfiguration(Run& run);        // .CNF
Outcome ConvertChart(Run& run);                // .CHR -> .GLA, with the budget .BUD
Outcome ConvertGlTransactions(Run& run);       // .GLT
Outcome ConvertVendors(Run& run);              // .APV -> .APA
Outcome ConvertApConfig(Run& run);             // .APC -> .APF
Outcome ConvertApTransactions(Run& run);       // .APT
Outcome ConvertArConfig(Run& run);             // .ARF
Outcome ConvertCustomers(Run& run);            // .CUS -> .ARA
Outcome ConvertArTransactions(Run& run);       // .ART
Outcome ConvertPayrollConfig(Run& run);        // .PRF, with .PRK
Outcome ConvertTaxTables(Run& run);            // .TAX -> the three tax table files
Outcome ConvertEmployees(Run& run);            // .EMP -> .PRA
Outcome ConvertPayrollTransactions(Run& run);  // .PRT

}  // namespace orv
