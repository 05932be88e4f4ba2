// Rows for one table, inserted many to a statement.

#include "store/RowBatch.h"

#include "store/AdoConnection.h"

#include <algorithm>
#include <bit>

CRowBatch::CRowBatch(CAdoConnection& connection, const QString& insert, int columns)
    : connection_(connection), insert_(insert), columns_(columns) {}

void CRowBatch::Add(std::initializer_list<QVariant> row) {
    Q_ASSERT(qsizetype(row.size()) == columns_);
    values_.append(QList<QVariant>(row));
}

bool CRowBatch::Write() {
    qsizetype written = 0;
    while (written < Rows()) {
        const qsizetype rows =
            std::bit_floor(std::size_t(std::min(Rows() - written, RowsPerStatement)));
        if (!connection_.ExecuteBound(Statement(rows),
                                      values_.mid(written * columns_, rows * columns_))) {
            values_.clear();
            return false;
        }
        written += rows;
    }
    values_.clear();
    return true;
}

const QString& CRowBatch::Statement(qsizetype rows) {
    const auto index = qsizetype(std::countr_zero(std::size_t(rows)));
    if (statements_.size() <= index)
        statements_.resize(index + 1);
    QString& statement = statements_[index];
    if (statement.isEmpty()) {
        const QString row = u'(' + QStringLiteral("?,").repeated(columns_).chopped(1) + u')';
        statement = insert_ + QStringLiteral(" Values") + (row + u',').repeated(rows).chopped(1);
    }
    return statement;
}
