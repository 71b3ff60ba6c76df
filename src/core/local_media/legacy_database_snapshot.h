#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <variant>
#include <vector>

// One value of the older application's database, exactly as SQLite stored it: null, a 64-bit
// integer, a real, a text or a byte string. Nothing is converted on the way in.
class LegacyValue {
public:
    using Storage = std::variant<std::monostate, qint64, double, QString, QByteArray>;

    LegacyValue() = default;
    LegacyValue(qint64 v) : m_value(v) {}
    LegacyValue(int v) : m_value(qint64(v)) {}
    LegacyValue(double v) : m_value(v) {}
    LegacyValue(QString v) : m_value(std::move(v)) {}
    LegacyValue(const char* v) : m_value(QString::fromUtf8(v)) {}
    LegacyValue(QByteArray v) : m_value(std::move(v)) {}

    bool isNull() const { return std::holds_alternative<std::monostate>(m_value); }
    bool isInteger() const { return std::holds_alternative<qint64>(m_value); }
    bool isReal() const { return std::holds_alternative<double>(m_value); }
    bool isText() const { return std::holds_alternative<QString>(m_value); }
    bool isBytes() const { return std::holds_alternative<QByteArray>(m_value); }

    // The stored value of the kind asked for; callers check the kind first.
    qint64 integer() const { return std::get<qint64>(m_value); }
    double real() const { return std::get<double>(m_value); }
    const QString& text() const { return std::get<QString>(m_value); }
    const QByteArray& bytes() const { return std::get<QByteArray>(m_value); }

    const Storage& storage() const { return m_value; }
    // Same kind and same value: an integer 1 and a text "1" differ.
    bool operator==(const LegacyValue& other) const { return m_value == other.m_value; }

private:
    Storage m_value;
};

size_t qHash(const LegacyValue& value, size_t seed = 0);

// The column names of one table, shared by all its rows.
class LegacyColumns {
public:
    explicit LegacyColumns(QStringList names);
    const QStringList& names() const { return m_names; }
    int indexOf(const QString& name) const { return m_index.value(name, -1); }

private:
    QStringList m_names;
    QHash<QString, int> m_index;
};

// One row: every column of its table, in the table's column order, with its value.
class LegacyRow {
public:
    LegacyRow() = default;
    LegacyRow(std::shared_ptr<const LegacyColumns> columns, std::vector<LegacyValue> values)
        : m_columns(std::move(columns)), m_values(std::move(values))
    {
    }

    QStringList columns() const { return m_columns ? m_columns->names() : QStringList(); }
    const std::vector<LegacyValue>& values() const { return m_values; }
    bool has(const QString& column) const { return m_columns && m_columns->indexOf(column) >= 0; }
    // The value of a column; null when the table has no such column.
    const LegacyValue& value(const QString& column) const;

private:
    std::shared_ptr<const LegacyColumns> m_columns;
    std::vector<LegacyValue> m_values;
};

// The three tables of the older database, as read from a private copy.
struct LegacyDatabaseSnapshot {
    std::vector<LegacyRow> albums;
    std::vector<LegacyRow> media;
    std::vector<LegacyRow> records; // empty when the database has no sentence-record table
};
