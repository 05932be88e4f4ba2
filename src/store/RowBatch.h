// Rows for one table, inserted many to a statement.

#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <initializer_list>

class CAdoConnection;

// Rows held for one table and written a statement of many rows at a time. The engine starts,
// journals and ends each statement, and for a merge's items, written one row to a statement, that
// cost nearly half of writing them. Nothing is written until Write is called: the caller knows
// which tables' rows must be written before which.
class CRowBatch {
public:
    // `insert` is the statement without its values, "Insert Into T(A,B)", for `columns` columns.
    CRowBatch(CAdoConnection& connection, const QString& insert, int columns);

    void Add(std::initializer_list<QVariant> row);
    qsizetype Rows() const { return values_.size() / columns_; }
    // Writes the rows held and forgets them; false when the engine refused a statement, after
    // which the caller undoes its transaction.
    bool Write();

    // The most rows one statement takes: well under the engine's limit on bound values, and
    // enough that the statement's own cost is shared by many rows.
    static constexpr qsizetype RowsPerStatement = 64;

private:
    const QString& Statement(qsizetype rows);

    CAdoConnection& connection_;
    QString insert_;
    int columns_;
    QList<QVariant> values_;
    // The statements for 1, 2, 4 ... RowsPerStatement rows, built when first used. Only these
    // sizes are written, so a few compiled statements serve any number of rows.
    QList<QString> statements_;
};
