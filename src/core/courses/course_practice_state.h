#pragma once

// The practice panel under a lesson: its sentence units one at a time in four modes: reading
// (read, listen, look words up), order (build the sentence from shuffled words), typing (write
// the sentence for its translation) and dictation (write it after hearing it). Graded
// answers go to the service when signed in and online; a guest and offline practice of a
// downloaded course are graded on the device, offline answers also queued for a later upload.

#include "core/courses/course_unit.h"
#include "core/courses/practice_attempt.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class ApiClient;
class OfflineLearningStore;

struct CoursePracticeConfig {
    ApiClient* client = nullptr;
    qint64 courseId = 0;
    // The lesson's units as their owner keeps them, never empty. The practice only reads them: a
    // graded answer goes to the owner (answerGraded), who applies it to the unit shown here.
    QList<std::shared_ptr<const CourseUnit>> units;
    bool guest = false;
    std::optional<QString> mediaUrl;            // absolute; none offline and for lessons without media
    std::optional<PracticeMode> initialMode;    // a graded mode: opens review-only in it
    std::optional<qint64> initialUnitId;
    std::function<QCoro::Task<void>()> onAudioStart;
    OfflineLearningStore* offlineStore = nullptr;
    std::optional<qint64> offlineUserId;        // given: offline practice of the downloaded copy
    // The signed-in user's id, none for a guest: read again after the look-up dialog.
    std::function<std::optional<qint64>()> currentUserId;
};

// What the look-up dialog shows; it answers whether the learner chose to collect the word.
struct WordLookupPrompt {
    QString word;
    QString definitions;   // empty: nothing found
    bool guest = false;
};
using WordLookupDialog = std::function<QCoro::Task<bool>(WordLookupPrompt prompt)>;

struct PracticeResult {
    bool correct = false;
    bool usedHint = false;
    QString reference;
};

namespace course_practice_text {
inline const QString listenFirst = QStringLiteral("请先完整听一遍本句；如无法播放，可切换其他练习模式。");
inline const QString emptyAnswer = QStringLiteral("请先输入或选出答案");
inline const QString retryable = QStringLiteral("。可重试，已保存的作答不会重复累计。");
inline const QString savedOffline =
    QStringLiteral("练习已保存在本机，联网后可在离线课程页面同步。当前反馈依据下载的参考表达。");
inline const QString lookupOffline = QStringLiteral("查词与收藏需要联网");
inline const QString collectOffline = QStringLiteral("收藏句子需要联网");
inline const QString wordSaved = QStringLiteral("已收藏到单词本");
inline const QString sentenceSaved = QStringLiteral("已收藏到句子本");
inline const QString firstWord = QStringLiteral("第一个词：");
} // namespace course_practice_text

class CoursePracticeState : public QObject {
    Q_OBJECT
public:
    // The modes in chip order with their labels.
    static const QList<QPair<PracticeMode, QString>>& modeLabels();

    explicit CoursePracticeState(CoursePracticeConfig config, QObject* parent = nullptr);
    ~CoursePracticeState() override;

    const CoursePracticeConfig& config() const { return m_config; }
    void setLookupDialog(WordLookupDialog dialog) { m_dialog = std::move(dialog); }

    PracticeMode mode() const { return m_mode; }
    bool gradedMode() const { return isGradedMode(m_mode); }
    int index() const { return m_index; }
    const CourseUnit& unit() const { return *m_config.units.at(m_index); }
    std::shared_ptr<const CourseUnit> unitHandle() const { return m_config.units.at(m_index); }
    int unitCount() const { return int(m_config.units.size()); }
    QStringList words() const;
    const QString& input() const { return m_input; }
    bool busy() const { return m_busy; }
    bool usedHint() const { return m_usedHint; }
    bool showsReference() const { return m_showReference; }
    bool listened() const { return m_listened; }
    bool reviewOnly() const { return m_reviewOnly; }
    int attempt() const { return m_attempt; }
    int listeningKey() const { return m_listeningKey; }
    const std::optional<QString>& error() const { return m_error; }
    const std::optional<QString>& notice() const { return m_notice; }
    const std::optional<QString>& submissionId() const { return m_submissionId; }
    const std::optional<PracticeResult>& result() const { return m_result; }
    const QList<int>& wordBank() const { return m_wordBank; }
    const QList<int>& chosen() const { return m_chosen; }
    bool offline() const { return m_config.offlineUserId.has_value(); }
    // Leads a guest to the sign-in page (loginRequested).
    void requestLogin() { Q_EMIT loginRequested(); }

    QList<int> reviewIndices() const;
    int next() const;
    int previous() const;
    // Busy, or the answer was graded correct.
    bool locked() const { return m_busy || (m_result && m_result->correct); }
    // Units whose completed flag of the current mode is set.
    int completedCount() const;

    void setInput(const QString& text);
    void choose(int index);
    void switchMode(PracticeMode mode);
    void toggleReview();
    void reset();
    void hint();
    void showReference();
    void chooseWord(int wordIndex);
    void removeWord(int wordIndex);
    // The sentence card heard the sentence to its end.
    void markListened();

    QCoro::Task<void> submit();
    QCoro::Task<void> lookup(QString word);
    QCoro::Task<void> collectSentence();

Q_SIGNALS:
    void changed();
    // `reset` emptied the answer field.
    void inputCleared();
    // A request started or ended.
    void busyChanged(bool busy);
    // A guest chose something that needs an account.
    void loginRequested();
    // An answer to the unit was graded; its owner applies the grade.
    void answerGraded(qint64 unitId, PracticeMode mode, UnitGrade grade);

private:
    void setBusy(bool busy);
    // A new action's result stands alone: the line of the one before goes.
    void clearFeedback();
    // Graded on the device for a guest or offline, else by the service through the course's
    // requests.
    QCoro::Task<PracticeGrade> grade(PracticeAttempt attempt);

    CoursePracticeConfig m_config;
    WordLookupDialog m_dialog;
    QString m_input;
    PracticeMode m_mode = PracticeMode::reading;
    int m_index = 0;
    bool m_busy = false;
    bool m_usedHint = false;
    bool m_showReference = false;
    bool m_listened = false;
    bool m_reviewOnly = false;
    int m_attempt = 0;
    int m_listeningKey = 0;
    std::optional<QString> m_error;
    std::optional<QString> m_notice;
    std::optional<QByteArray> m_submissionFingerprint;
    std::optional<QString> m_submissionId;
    std::optional<PracticeResult> m_result;
    QList<int> m_wordBank;
    QList<int> m_chosen;
};
