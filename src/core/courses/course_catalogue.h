#pragma once

// The course catalogue: the service's courses twenty at a time for a search and filters, the
// summaries it lists and the labels of its topic and level keys.

#include "core/base/json.h"

#include <QList>
#include <QPair>
#include <QString>

// Topic and level keys with their labels, in menu order.
const QList<QPair<QString, QString>>& courseTopicLabels();
const QList<QPair<QString, QString>>& courseLevelLabels();
// The label of a key in one of those tables; empty for an empty or unknown key.
QString courseCatalogueLabel(const QList<QPair<QString, QString>>& table, const QString& key);

struct CourseCatalogueQuery {
    static constexpr int pageSize = 20;

    QString search;         // as typed; sent trimmed
    QString category;       // topic key, empty for all
    QString level;          // level key, empty for all
    bool favoritesOnly = false;
    int offset = 0;         // a multiple of pageSize

    // "q&category&level&favorites=false&limit=20&offset=0": all six, in this order, form-encoded,
    // an empty value as the bare name. A guest never asks for favourites.
    QString query(bool guest) const;
    // "/api/v1/public/courses?..." for a guest, "/api/v1/courses?..." for a member.
    QString path(bool guest) const;
};

// One course of a page as the catalogue shows it. Read leniently: what is missing or of another
// kind reads as empty or 0.
struct CourseSummary {
    qint64 id = 0;
    QString title;
    QString category;
    QString level;
    QString description;
    qint64 lessonCount = 0;
    qint64 completedCount = 0;
    bool resumable = false;   // "resume_lesson_id" present and not null

    static CourseSummary fromJson(const json::Value& item);
};

struct CourseCataloguePage {
    QList<CourseSummary> items;
    bool hasMore = false;     // only a literal true

    // Fails with FormatError when the answer is no object or its "items" no list.
    static CourseCataloguePage fromJson(const json::Value& answer);
};
