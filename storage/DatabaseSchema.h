#pragma once

#include <QString>
#include <QStringList>

class TRuvoDatabase;
class TRuvoSettings;

// The creation statements of the current layout, in the order a new database runs them.
QStringList CurrentTableStatements();

// Runs the upgrade steps fromVersion+1 .. toVersion in order; the version row is the caller's.
void RunUpgradeSteps(TRuvoDatabase& db, int fromVersion, int toVersion);

// Copies the per-kind fees that older versions kept in the settings table into the visit types.
void MigrateVisitTypeFees(TRuvoDatabase& db, TRuvoSettings& settings);
