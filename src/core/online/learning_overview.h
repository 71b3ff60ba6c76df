#pragma once

// The learning overview the service computes for the signed-in learner: study days, vocabulary,
// today's answers and the cumulative totals. Every figure may be absent; a figure sent as
// anything but a number counts as absent.

#include "core/base/json.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

class ApiClient;

struct LearningOverview {
    struct Vocabulary {
        std::optional<double> totalItems;
        std::optional<double> resolvedItems;
        std::optional<double> dueItems;
        std::optional<double> masteredItems;
    };
    struct Activity {
        std::optional<double> reviewAnswers;
        std::optional<double> correctAnswers;
        std::optional<double> wrongAnswers;
    };
    struct Cumulative {
        std::optional<double> studySeconds;
        std::optional<double> learnedWords;
        std::optional<double> masteredWords;
        std::optional<double> learnedSentences;
    };

    std::optional<double> studyDays;
    std::optional<QString> date;   // the service's current day, when it sends a text
    Vocabulary vocabulary;
    Activity activity;
    Cumulative cumulative;

    // Fails with FormatError when the answer is no object.
    static LearningOverview fromJson(const json::Value& answer);
};

// "/api/v1/statistics/overview?utc_offset_minutes=480" at UTC+8.
QString learningOverviewPath(int utcOffsetMinutes);
// The overview for the device's current offset from UTC (whole minutes, east positive).
QCoro::Task<LearningOverview> fetchLearningOverview(ApiClient& api);
