/*
 * Runs the registration functions of the record analyses one after another; each one, as
 * RegisterMateRecommendations does, gives the engine the state creator of its task, so an added
 * analysis needs its own call here.
 */
#include "RecordAnalyses.h"

#include "Ancestors.h"
#include "Descendants.h"
#include "GeneralRelations.h"
#include "MateRecommendations.h"
#include "PedigreeAnalysis.h"
#include "PopulationAnalyses.h"
#include "RelationshipMatrices.h"
#include "RoleStatistics.h"
#include "SimpleRelatedRecords.h"
#include "StatsRecordData.h"

void RegisterRecordAnalyses()
{
    RegisterPedigreeAnalysis();
    RegisterAncestors();
    RegisterDescendants();
    RegisterGeneralRelations();
    RegisterSimpleRelatedRecords();
    RegisterStatsRecordData();
    RegisterRoleStatistics();
    RegisterRelationshipMatrices();
    RegisterPopulationAnalyses();
    RegisterMateRecommendations();
}
