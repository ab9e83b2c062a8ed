#pragma once

class CRecordSet;

// Takes a requester out of a record set's work engine: its priority hint first, so that no completion is queued
// for it any more, then its queued work of every record type. Nothing for a tag below 0 (none was registered) or
// a record set without an engine. Views and models call it when they get another record set or go.
void WithdrawWorkRequester(const CRecordSet& recordSet, int requesterTag);
