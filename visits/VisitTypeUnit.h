#pragma once

#include <QString>

class TRuvoDatabase;

// The seven visit types of a new database.
void InsertDefaultVisitTypes(TRuvoDatabase& db);

// The description text of a visit stored with a legacy form type number.
QString FormTypeDescription(int formType);

// Inserts a visit type after every existing one; the first type of an empty table gets sort key 1.
QString VisitTypeInsertSQL(const QString& name, const QString& description, int fee, int vat, const QString& fields1,
                           const QString& fields2, const QString& fields3, int nextID);
