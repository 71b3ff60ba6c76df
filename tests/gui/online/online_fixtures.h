#pragma once

// What the fake learning service answers for the screenshots of the online pages. Kept out of
// the test file, and written without raw strings: Qt 6.4's moc follows this include and reads raw
// string literals as ordinary ones.

#include "support/fake_learning_service.h"

namespace test_support {

inline void serveOnlineFixtures(FakeLearningService& service)
{
    using namespace Qt::StringLiterals;
        service.onJson("GET", u"/api/v1/statistics/overview"_s, 200,
                         "{\"study_days\":12,\"date\":\"2026-12-17\",\"vocabulary\":{\"total_items\":240,\"resolved_items\":231,\"due_items\":18,\"mastered_items\":96},"
                         "\"activity\":{\"review_answers\":42,\"correct_answers\":37,\"wrong_answers\":5},"
                         "\"cumulative\":{\"total_study_time_seconds\":45300,\"total_learned_words\":240,\"total_mastered_words\":96,\"total_learned_sentences\":58}}");
        service.onJson("GET", u"/api/v1/courses"_s, 200,
                         "{\"items\":[{\"id\":1,\"title\":\"旅行英语 · 出行三十句\",\"category\":\"travel\",\"level\":\"beginner\",\"description\":\"从问路到坐车，出行时最常用的句子。\",\"lesson_count\":12,\"completed_count\":4,\"resume_lesson_id\":3},"
                         "{\"id\":2,\"title\":\"职场邮件写作\",\"category\":\"work\",\"level\":\"intermediate\",\"description\":\"写清楚、写礼貌的工作邮件。\",\"lesson_count\":8,\"completed_count\":0}],\"has_more\":true}");
        service.onJson("GET", u"/dict/v1/languages"_s, 200,
                         "{\"sources\":[{\"code\":\"en\",\"chinese_name\":\"英语\",\"targets\":[{\"code\":\"zh\",\"chinese_name\":\"中文\"}]}]}");
        service.onJson("GET", u"/dict/v1/words/en/water"_s, 200,
                         "{\"word\":\"water\",\"phonetic\":\"ˈwɔːtə\",\"definitions\":[{\"pos\":\"n.\",\"translation\":\"水；水域\"},{\"pos\":\"v.\",\"translation\":\"浇水；流口水\"}],"
                         "\"examples\":[{\"sentence\":\"Could I have a glass of water?\",\"translation\":\"能给我一杯水吗？\"},{\"sentence\":\"Don't forget to water the plants.\",\"translation\":\"别忘了给植物浇水。\"}]}");

}

} // namespace test_support
