// Reads the plug-in's database through a connection of its own, read-only.
#pragma once

#include <QString>
#include <QVariant>
#include <QVector>

namespace SqlReader {

struct Result {
    bool ok = false;
    QString error;
    QStringList columns;
    // One entry per row; a cell is a QString, or a null QVariant for SQL NULL.
    QVector<QVariantList> rows;
};

// Runs one statement on the database file, opened read-only for this call
// only (the plug-in keeps WAL journaling, so a second reader is safe).
// `params` are bound to ?1..?n: null binds NULL, anything else its text.
Result query(const QString& databasePath, const QString& statement, const QVariantList& params);

} // namespace SqlReader
