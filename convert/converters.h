#pragma once
// The file converters, in the order the run calls them. Each takes DataSetName and the
// shared tables from the run.
#include "convert/run.h"

namespace orv {

void ConvertConfiguration(Run& run);   // .CNF
void ConvertChart(Run& run);           // .CHR -> .GLA, with the budget .BUD
void ConvertGlTransactions(Run& run);  // .GLT
void ConvertVendors(Run& run);         // .APV -> .APA
void ConvertApConfig(Run& run);        // .APC -> .APF
void ConvertApTransactions(Run& run);  // .APT
void ConvertArConfig(Run& run);        // .ARF
void ConvertCustomers(Run& run);       // .CUS -> .ARA
void ConvertArTransactions(Run& run);  // .ART
void ConvertPayrollConfig(Run& run);   // .PRF, with .PRK
void ConvertTaxTables(Run& run);       // .TAX -> the three tax table files
void ConvertEmployees(Run& run);       // .EMP -> .PRA
void ConvertPayrollTransactions(Run& run);  // .PRT

}  // namespace orv
