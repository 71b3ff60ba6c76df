/*
 * Packs each cell of a table into a kind byte and an 8-byte payload, which for texts and byte
 * strings is an index into a side list. Cells arrive row by row through the append methods, and
 * `finish` comes last because it drops the index that finds repeated texts. A row then reads its
 * cells by column name, and an unknown name reads as null.
 */
#include "core/local_media/legacy_database_snapshot.h"

#include <QHashFunctions>


size_t qHash(const LegacyValue& value, size_t seed)
{
    const size_t kind = value.storage().index();
    return std::visit(
        [&](const auto& v) -> size_t {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>)
                return ::qHash(kind, seed);
            else
                return ::qHash(v, seed) ^ kind;
        },
        value.storage());
}

LegacyColumns::LegacyColumns(QStringList names) : m_names(std::move(names))
{
    m_index.reserve(m_names.size());
    for (int i = 0; i < m_names.size(); ++i)
        m_index.insert(m_names[i], i); // of two columns with one name, the later one answers
}

LegacyTable::LegacyTable(QStringList columns)
    : m_columns(std::move(columns)), m_columnCount(int(m_columns.names().size()))
{
}

void LegacyTable::append(Kind kind, qint64 payload)
{
    // The cell's place in its block of 16384: cell 16383 fills the last place, and cell 16384
    // gives 0, so a new block is added first.
    const qsizetype at = m_cells & (kChunkCells - 1);
    if (at == 0)
        m_chunks.push_back(std::make_unique_for_overwrite<Chunk>());
    Chunk& chunk = *m_chunks.back();
    chunk.kinds[size_t(at)] = kind;
    chunk.payload[size_t(at)] = payload;
    ++m_cells;
}

void LegacyTable::appendText(const char* utf8, qsizetype size)
{
    // Looked up without copying; only a text not seen before is stored.
    const QByteArray probe = QByteArray::fromRawData(utf8, size);
    auto it = m_textIndex.constFind(probe);
    if (it == m_textIndex.cend()) {
        it = m_textIndex.insert(QByteArray(utf8, size), m_texts.size());
        m_texts.append(QString::fromUtf8(utf8, size));
    }
    append(Kind::text, *it);
}

void LegacyTable::appendBytes(const char* data, qsizetype size)
{
    append(Kind::bytes, m_bytes.size());
    m_bytes.append(QByteArray(data, size));
}

void LegacyTable::finish()
{
    m_textIndex = {};
    m_texts.squeeze();
    m_bytes.squeeze();
}

LegacyValue LegacyRow::value(const QString& column) const
{
    return m_table ? m_table->value(m_row, m_table->columns().indexOf(column)) : LegacyValue();
}
