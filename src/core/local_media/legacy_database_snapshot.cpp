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

const LegacyValue& LegacyRow::value(const QString& column) const
{
    static const LegacyValue null;
    const int i = m_columns ? m_columns->indexOf(column) : -1;
    return i >= 0 && size_t(i) < m_values.size() ? m_values[size_t(i)] : null;
}
