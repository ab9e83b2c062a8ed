#include "RecordAnalyses.h"

#include "Descendants.h"
#include "GeneralRelations.h"
#include "PedigreeAnalysis.h"
#include "SimpleRelatedRecords.h"

void RegisterRecordAnalyses()
{
    RegisterPedigreeAnalysis();
    RegisterDescendants();
    RegisterGeneralRelations();
    RegisterSimpleRelatedRecords();
}
