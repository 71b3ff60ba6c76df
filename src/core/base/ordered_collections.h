#pragma once

#include <QHash>
#include <QSet>

#include <algorithm>
#include <initializer_list>
#include <utility>
#include <vector>

// A map that keeps its keys in insertion order. Setting an existing key keeps its place;
// removing a key and setting it again moves it to the end. Lookup is hashed.
template <typename K, typename V>
class OrderedMap {
public:
    using Entry = std::pair<K, V>;
    using const_iterator = typename std::vector<Entry>::const_iterator;

    OrderedMap() = default;
    OrderedMap(std::initializer_list<Entry> entries)
    {
        for (const auto& e : entries)
            insert(e.first, e.second);
    }

    qsizetype size() const { return qsizetype(m_entries.size()); }
    bool isEmpty() const { return m_entries.empty(); }
    bool contains(const K& key) const { return m_index.contains(key); }

    // The value at `key`, or nullptr.
    const V* find(const K& key) const
    {
        auto it = m_index.constFind(key);
        return it == m_index.cend() ? nullptr : &m_entries[size_t(*it)].second;
    }
    V value(const K& key, const V& fallback = V()) const
    {
        const V* v = find(key);
        return v ? *v : fallback;
    }

    void insert(const K& key, V value)
    {
        auto it = m_index.constFind(key);
        if (it != m_index.cend()) {
            m_entries[size_t(*it)].second = std::move(value);
            return;
        }
        m_index.insert(key, qsizetype(m_entries.size()));
        m_entries.emplace_back(key, std::move(value));
    }

    bool remove(const K& key)
    {
        return removeIf([&](const K& k, const V&) { return k == key; }) > 0;
    }

    // Removes every entry the predicate accepts; returns how many went.
    template <typename Pred>
    qsizetype removeIf(Pred pred)
    {
        const auto before = m_entries.size();
        std::erase_if(m_entries, [&](const Entry& e) { return pred(e.first, e.second); });
        if (m_entries.size() != before)
            reindex();
        return qsizetype(before - m_entries.size());
    }

    QList<K> keys() const
    {
        QList<K> out;
        out.reserve(size());
        for (const auto& e : m_entries)
            out.append(e.first);
        return out;
    }

    const_iterator begin() const { return m_entries.begin(); }
    const_iterator end() const { return m_entries.end(); }

    // Map equality: the same keys with equal values, whatever the order.
    friend bool operator==(const OrderedMap& a, const OrderedMap& b)
    {
        if (a.size() != b.size())
            return false;
        for (const auto& e : a.m_entries) {
            const V* other = b.find(e.first);
            if (!other || !(*other == e.second))
                return false;
        }
        return true;
    }

private:
    void reindex()
    {
        m_index.clear();
        m_index.reserve(qsizetype(m_entries.size()));
        for (size_t i = 0; i < m_entries.size(); ++i)
            m_index.insert(m_entries[i].first, qsizetype(i));
    }

    std::vector<Entry> m_entries;
    QHash<K, qsizetype> m_index;
};

// A set of cue indexes that keeps the order of first insertion.
class IndexSet {
public:
    IndexSet() = default;
    IndexSet(std::initializer_list<int> values)
    {
        for (int v : values)
            insert(v);
    }

    qsizetype size() const { return qsizetype(m_values.size()); }
    bool isEmpty() const { return m_values.empty(); }
    bool contains(int v) const { return m_lookup.contains(v); }
    // True when the value was not there yet.
    bool insert(int v)
    {
        if (m_lookup.contains(v))
            return false;
        m_lookup.insert(v);
        m_values.push_back(v);
        return true;
    }
    bool remove(int v)
    {
        if (!m_lookup.remove(v))
            return false;
        std::erase(m_values, v);
        return true;
    }

    std::vector<int> sorted() const
    {
        std::vector<int> out = m_values;
        std::sort(out.begin(), out.end());
        return out;
    }

    std::vector<int>::const_iterator begin() const { return m_values.begin(); }
    std::vector<int>::const_iterator end() const { return m_values.end(); }

    // Set equality: order does not count.
    friend bool operator==(const IndexSet& a, const IndexSet& b) { return a.size() == b.size() && a.sorted() == b.sorted(); }

private:
    std::vector<int> m_values;
    QSet<int> m_lookup;
};
