#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <bit>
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

// The rows of one table, held compactly: a kind byte and an 8-byte payload per cell, and each
// distinct text once, shared by every cell that holds it. At the reader's row limits a table
// of boxed values cost about a kilobyte per row and most of the preview's time.
class LegacyTable {
public:
    explicit LegacyTable(QStringList columns);

    const LegacyColumns& columns() const { return m_columns; }
    int columnCount() const { return m_columnCount; }
    qsizetype rowCount() const { return m_columnCount ? m_cells / m_columnCount : 0; }
    // The value of a cell; null for column -1.
    LegacyValue value(qsizetype row, int column) const
    {
        if (column < 0 || column >= m_columnCount)
            return {};
        const qsizetype cell = row * m_columnCount + column;
        const Chunk& chunk = *m_chunks[size_t(cell >> kChunkBits)];
        const size_t at = size_t(cell & (kChunkCells - 1));
        const qint64 payload = chunk.payload[at];
        switch (chunk.kinds[at]) {
        case Kind::integer:
            return LegacyValue(payload);
        case Kind::real:
            return LegacyValue(std::bit_cast<double>(payload));
        case Kind::text:
            return LegacyValue(m_texts[payload]);
        case Kind::bytes:
            return LegacyValue(m_bytes[payload]);
        case Kind::null:
            break;
        }
        return {};
    }

    // Building, one row after the other, each row's cells in column order.
    void appendNull() { append(Kind::null, 0); }
    void appendInteger(qint64 v) { append(Kind::integer, v); }
    void appendReal(double v) { append(Kind::real, std::bit_cast<qint64>(v)); }
    void appendText(const char* utf8, qsizetype size);
    void appendBytes(const char* data, qsizetype size);
    // Drops what only building needed.
    void finish();

private:
    enum class Kind : quint8 { null, integer, real, text, bytes };
    static constexpr int kChunkBits = 14;
    static constexpr qsizetype kChunkCells = qsizetype(1) << kChunkBits;
    // Fixed-size blocks: growing never copies the cells, and unused space is at most one block.
    struct Chunk {
        std::array<Kind, kChunkCells> kinds;
        std::array<qint64, kChunkCells> payload;
    };

    void append(Kind kind, qint64 payload);

    LegacyColumns m_columns;
    int m_columnCount;
    qsizetype m_cells = 0;
    std::vector<std::unique_ptr<Chunk>> m_chunks;
    QList<QString> m_texts;
    QList<QByteArray> m_bytes;
    QHash<QByteArray, qint64> m_textIndex; // UTF-8 -> index in m_texts, while building
};

// One row: the columns read from its table, in the table's column order, with their values.
class LegacyRow {
public:
    LegacyRow() = default;
    LegacyRow(std::shared_ptr<const LegacyTable> table, qsizetype row) : m_table(std::move(table)), m_row(row) {}

    QStringList columns() const { return m_table ? m_table->columns().names() : QStringList(); }
    bool has(const QString& column) const { return m_table && m_table->columns().indexOf(column) >= 0; }
    // The value of a column; null when the table has no such column.
    LegacyValue value(const QString& column) const;

private:
    std::shared_ptr<const LegacyTable> m_table;
    qsizetype m_row = 0;
};

// Every row of one table, in table order.
class LegacyRows {
public:
    LegacyRows() = default;
    explicit LegacyRows(std::shared_ptr<const LegacyTable> table) : m_table(std::move(table)) {}

    size_t size() const { return m_table ? size_t(m_table->rowCount()) : 0; }
    bool empty() const { return size() == 0; }
    LegacyRow operator[](size_t row) const { return LegacyRow(m_table, qsizetype(row)); }
    // None for a table the database does not have.
    const std::shared_ptr<const LegacyTable>& table() const { return m_table; }

private:
    std::shared_ptr<const LegacyTable> m_table;
};

// The three tables of the older database, as read from a private copy.
struct LegacyDatabaseSnapshot {
    LegacyRows albums;
    LegacyRows media;
    LegacyRows records; // empty when the database has no sentence-record table
};
