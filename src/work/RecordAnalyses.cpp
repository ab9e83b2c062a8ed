/*
 * Gathers the registration calls of the separate analysis modules behind one function, so start-up
 * code needs no knowledge of the individual analyses.
 */
#include "RecordAnalyses.h"

#include "Descendants.h"
#include "GeneralRelations.h"
#include "PedigreeAnalysis.h"
#include "RelationshipMatrices.h"
#include "RoleStatistics.h"
#include "SimpleRelatedRecords.h"
#include "StatsRecordData.h"

void RegisterRecordAnalyses()
{
    RegisterPedigreeAnalysis();
    RegisterDescendants();
    RegisterGeneralRelations();
    RegisterSimpleRelatedRecords();
    RegisterStatsRecordData();
    RegisterRoleStatistics();
    RegisterRelationshipMatrices();
}
