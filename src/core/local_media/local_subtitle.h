#pragma once

#include "core/base/json.h"

#include <QByteArrayView>
#include <QList>
#include <QString>

#include <initializer_list>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// One subtitle cue of an imported item. Times are milliseconds in the media, before the item's
// global offset.
class LocalSubtitle {
public:
    LocalSubtitle() = default;
    LocalSubtitle(qint64 startMs, qint64 endMs, QString text, QString translation = {});
    LocalSubtitle(const LocalSubtitle&) = default;
    LocalSubtitle(LocalSubtitle&&) noexcept = default;
    // Only a named cue takes a new value: a cue read from a list is made on the spot, and
    // `list[i] = cue` would change nothing (LocalSubtitleList::replace does).
    LocalSubtitle& operator=(const LocalSubtitle&) & = default;
    LocalSubtitle& operator=(LocalSubtitle&&) & noexcept = default;

    qint64 startMs() const { return m_startMs; }
    qint64 endMs() const { return m_endMs; }
    const QString& text() const { return m_text; }
    const QString& translation() const { return m_translation; }

    // Fails with FormatError "本地字幕记录无效" (TypeError when `object` is no object).
    static LocalSubtitle fromJson(const json::Value& object);
    void toJson(json::Writer& writer) const;
    QByteArray toJson() const;

    // Omitted values keep the current ones; no rule is checked.
    struct Changes {
        std::optional<qint64> startMs{};
        std::optional<qint64> endMs{};
        std::optional<QString> text{};
        std::optional<QString> translation{};
    };
    LocalSubtitle copyWith(const Changes& changes) const;

    friend bool operator==(const LocalSubtitle&, const LocalSubtitle&) = default;

private:
    qint64 m_startMs = 0;
    qint64 m_endMs = 0;
    QString m_text;
    QString m_translation;
};

// The cues of one item, held compactly: per cue its two times and where its texts begin, and
// every text of the list in one UTF-8 buffer. An item's cues are most of a library's memory, and
// this form takes about a third of what separate cue objects with UTF-16 texts take. A value,
// implicitly shared; reading a cue gives a LocalSubtitle made on the spot.
class LocalSubtitleList {
public:
    LocalSubtitleList() = default;
    // Implicit: cue lists built in code or by the parsers become an item's list.
    LocalSubtitleList(const QList<LocalSubtitle>& cues); // NOLINT(google-explicit-constructor)
    LocalSubtitleList(std::initializer_list<LocalSubtitle> cues);

    qsizetype size() const { return d ? qsizetype(d->cues.size()) : 0; }
    qsizetype count() const { return size(); }
    bool isEmpty() const { return size() == 0; }

    LocalSubtitle at(qsizetype i) const;
    LocalSubtitle operator[](qsizetype i) const { return at(i); }
    // The cue at `i`, or an empty cue when there is none.
    LocalSubtitle value(qsizetype i) const { return i >= 0 && i < size() ? at(i) : LocalSubtitle(); }
    LocalSubtitle first() const { return at(0); }
    LocalSubtitle last() const { return at(size() - 1); }

    qint64 startMs(qsizetype i) const;
    qint64 endMs(qsizetype i) const;
    QString text(qsizetype i) const;
    QString translation(qsizetype i) const;
    QByteArrayView textUtf8(qsizetype i) const;
    QByteArrayView translationUtf8(qsizetype i) const;

    QList<LocalSubtitle> toList() const;

    void reserve(qsizetype cues, qsizetype textBytes = 0);
    void append(const LocalSubtitle& cue);
    void append(qint64 startMs, qint64 endMs, QByteArrayView textUtf8, QByteArrayView translationUtf8);
    LocalSubtitleList& operator<<(const LocalSubtitle& cue)
    {
        append(cue);
        return *this;
    }
    // Puts `cue` in place of the cue at `i` (the list is rebuilt).
    void replace(qsizetype i, const LocalSubtitle& cue);
    // Appends the cues [from, to) of `other`.
    void append(const LocalSubtitleList& other, qsizetype from, qsizetype to);
    // Reads one stored cue and appends it; fails as LocalSubtitle::fromJson does.
    void appendJson(const json::Value& object);
    void writeJson(json::Writer& writer) const;
    // Gives back the room reserved beyond what the cues hold.
    void squeeze();

    // Both lists are one shared copy: equal without comparing.
    bool sharesDataWith(const LocalSubtitleList& other) const { return d == other.d; }

    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = LocalSubtitle;
        using difference_type = qsizetype;
        using pointer = void;
        using reference = LocalSubtitle;

        const_iterator() = default;
        const_iterator(const LocalSubtitleList* list, qsizetype at) : m_list(list), m_at(at) {}
        LocalSubtitle operator*() const { return m_list->at(m_at); }
        LocalSubtitle operator[](qsizetype n) const { return m_list->at(m_at + n); }
        const_iterator& operator++() { ++m_at; return *this; }
        const_iterator operator++(int) { auto old = *this; ++m_at; return old; }
        const_iterator& operator--() { --m_at; return *this; }
        const_iterator operator--(int) { auto old = *this; --m_at; return old; }
        const_iterator& operator+=(qsizetype n) { m_at += n; return *this; }
        const_iterator& operator-=(qsizetype n) { m_at -= n; return *this; }
        friend const_iterator operator+(const_iterator it, qsizetype n) { return it += n; }
        friend const_iterator operator+(qsizetype n, const_iterator it) { return it += n; }
        friend const_iterator operator-(const_iterator it, qsizetype n) { return it -= n; }
        friend qsizetype operator-(const const_iterator& a, const const_iterator& b) { return a.m_at - b.m_at; }
        friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.m_at == b.m_at; }
        friend auto operator<=>(const const_iterator& a, const const_iterator& b) { return a.m_at <=> b.m_at; }

    private:
        const LocalSubtitleList* m_list = nullptr;
        qsizetype m_at = 0;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

    friend bool operator==(const LocalSubtitleList& a, const LocalSubtitleList& b);

private:
    // Times fit 32 bits in any real media; a list with a time beyond that keeps all its times
    // in `wideTimes` (start, end per cue) instead.
    struct Cue {
        qint32 startMs;
        qint32 endMs;
        quint32 textAt;        // the text runs to translationAt
        quint32 translationAt; // the translation runs to the next cue's textAt (or the end)
    };
    struct Data {
        std::vector<Cue> cues;
        std::vector<qint64> wideTimes;
        std::string texts;
    };
    Data& detach();
    qsizetype textEnd(qsizetype i) const;

    std::shared_ptr<Data> d;
};
