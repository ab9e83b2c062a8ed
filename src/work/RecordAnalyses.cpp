#include "RecordAnalyses.h"

#include "Descendants.h"
#include "PedigreeAnalysis.h"
#include "SimpleRelatedRecords.h"

void RegisterRecordAnalyses()
{
    RegisterPedigreeAnalysis();
    RegisterDescendants();
    RegisterSimpleRelatedRecords();
}
