#pragma once

#include <QHash>
#include <QList>
#include <QSet>

#include <algorithm>
#include <initializer_list>
#include <utility>
#include <vector>

// A map that keeps its keys in insertion order. Setting an existing key keeps its place;
// removing a key and setting it again moves it to the end. Lookup is hashed once the map has
// more than a few entries. Items hold several of these per cue, so the lookup table is only an
// array of positions into the entries (open addressing), not a hash of nodes.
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
    bool contains(const K& key) const { return position(key) >= 0; }

    // The value at `key`, or nullptr.
    const V* find(const K& key) const
    {
        const qsizetype at = position(key);
        return at < 0 ? nullptr : &m_entries[size_t(at)].second;
    }
    V value(const K& key, const V& fallback = V()) const
    {
        const V* v = find(key);
        return v ? *v : fallback;
    }

    void insert(const K& key, V value)
    {
        if (const qsizetype at = position(key); at >= 0) {
            m_entries[size_t(at)].second = std::move(value);
            return;
        }
        m_entries.emplace_back(key, std::move(value));
        if (m_entries.size() > kLinear) {
            if (m_entries.size() * 2 > m_slots.size())
                reindex();
            else
                place(m_entries.size() - 1);
        }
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

    // Gives back room reserved beyond the entries (for maps kept long).
    void squeeze() { m_entries.shrink_to_fit(); }
    void reserve(qsizetype n) { m_entries.reserve(size_t(n)); }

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
    // Up to this many entries a scan is as quick as a table and takes no memory.
    static constexpr size_t kLinear = 8;

    size_t slotOf(const K& key) const { return size_t(qHash(key, size_t(0x9e3779b9))) & (m_slots.size() - 1); }

    qsizetype position(const K& key) const
    {
        if (m_slots.empty()) {
            for (size_t i = 0; i < m_entries.size(); ++i) {
                if (m_entries[i].first == key)
                    return qsizetype(i);
            }
            return -1;
        }
        for (size_t s = slotOf(key);; s = (s + 1) & (m_slots.size() - 1)) {
            const qint32 at = m_slots[s];
            if (at < 0)
                return -1;
            if (m_entries[size_t(at)].first == key)
                return at;
        }
    }

    void place(size_t entry)
    {
        size_t s = slotOf(m_entries[entry].first);
        while (m_slots[s] >= 0)
            s = (s + 1) & (m_slots.size() - 1);
        m_slots[s] = qint32(entry);
    }

    void reindex()
    {
        m_slots.clear();
        if (m_entries.size() <= kLinear) {
            m_slots.shrink_to_fit();
            return;
        }
        size_t n = 16;
        while (n < m_entries.size() * 2)
            n *= 2;
        m_slots.assign(n, -1);
        for (size_t i = 0; i < m_entries.size(); ++i)
            place(i);
    }

    std::vector<Entry> m_entries;
    std::vector<qint32> m_slots; // positions in m_entries, -1 for a free slot; empty below kLinear
};

// A set of cue indexes that keeps the order of first insertion. Lookup is a bitmap over the
// indexes a cue list has; other values go to a hash.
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
    bool contains(int v) const
    {
        if (!inBitmap(v))
            return m_other.contains(v);
        const size_t word = size_t(v) / 64;
        return word < m_bits.size() && (m_bits[word] >> (size_t(v) % 64) & 1) != 0;
    }
    // True when the value was not there yet.
    bool insert(int v)
    {
        if (contains(v))
            return false;
        if (inBitmap(v)) {
            const size_t word = size_t(v) / 64;
            if (word >= m_bits.size())
                m_bits.resize(word + 1);
            m_bits[word] |= quint64(1) << (size_t(v) % 64);
        } else {
            m_other.insert(v);
        }
        m_values.push_back(v);
        return true;
    }
    bool remove(int v)
    {
        if (!contains(v))
            return false;
        if (inBitmap(v))
            m_bits[size_t(v) / 64] &= ~(quint64(1) << (size_t(v) % 64));
        else
            m_other.remove(v);
        std::erase(m_values, v);
        return true;
    }

    void reserve(qsizetype n) { m_values.reserve(size_t(n)); }
    // Gives back room reserved beyond the values (for sets kept long).
    void squeeze()
    {
        m_values.shrink_to_fit();
        m_bits.shrink_to_fit();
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
    friend bool operator==(const IndexSet& a, const IndexSet& b)
    {
        if (a.size() != b.size())
            return false;
        for (int v : a.m_values) {
            if (!b.contains(v))
                return false;
        }
        return true;
    }

private:
    // Cue lists stay far below this; a bitmap up to it takes at most 128 KiB.
    static constexpr int kBitmapLimit = 1 << 20;
    static bool inBitmap(int v) { return v >= 0 && v < kBitmapLimit; }

    std::vector<int> m_values;
    std::vector<quint64> m_bits;
    QSet<int> m_other;
};
