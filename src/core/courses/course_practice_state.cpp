/*
 * Runs the practice of a lesson's sentences: the current unit and mode, the answer being built,
 * its grading, and word look-ups and notebook additions. Moving to another unit or mode goes
 * through reset(), which drops the answer and feedback and reshuffles the words. submit(),
 * lookup() and collectSentence() hold m_busy while they work, and navigation is refused meanwhile.
 * They resume only if the object still exists, then store the outcome in m_result, m_notice or
 * m_error and emit changed().
 */
#include "core/courses/course_practice_state.h"

#include "core/base/errors.h"
#include "core/base/json.h"
#include "core/courses/course_answer.h"
#include "core/courses/course_service.h"
#include "core/courses/offline_learning_store.h"
#include "core/session/account_request.h"
#include "core/session/api_client.h"
#include "core/session/api_exception.h"
#include "core/session/dictionary_lookup.h"
#include "core/session/notebook_additions.h"

#include <QPointer>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <algorithm>

namespace text = course_practice_text;

namespace {

// The failure text of a refused queue (the store's own sentence) or of the service.
QString failureText(const std::exception_ptr& failure)
{
    // Rethrowing is the way to sort a stored exception by type: a StateError shows its own
    // message, everything else goes through errorMessage().
    try {
        std::rethrow_exception(failure);
    } catch (const StateError& error) {
        return error.message();
    } catch (...) {
        return errorMessage(failure);
    }
}

} // namespace

const QList<QPair<PracticeMode, QString>>& CoursePracticeState::modeLabels()
{
    static const QList<QPair<PracticeMode, QString>> labels{
        {PracticeMode::reading, QStringLiteral("阅读")},
        {PracticeMode::order, QStringLiteral("组句")},
        {PracticeMode::typing, QStringLiteral("中译英")},
        {PracticeMode::dictation, QStringLiteral("听写")},
    };
    return labels;
}

CoursePracticeState::CoursePracticeState(CoursePracticeConfig config, QObject* parent)
    : QObject(parent), m_config(std::move(config))
{
    // The reset() at the end of the constructor already reads the current unit, so at least one is
    // needed.
    Q_ASSERT(!m_config.units.isEmpty());
    // A graded initial mode starts in review. An absent or unknown initial unit id falls back to
    // the first unit; a reading mode given here is ignored unless isGradedMode() accepts it.
    if (m_config.initialMode && isGradedMode(*m_config.initialMode)) {
        m_mode = *m_config.initialMode;
        const auto found = std::find_if(m_config.units.cbegin(), m_config.units.cend(), [this](const auto& unit) {
            return m_config.initialUnitId && unit->id == *m_config.initialUnitId;
        });
        m_index = found == m_config.units.cend() ? 0 : int(found - m_config.units.cbegin());
        m_reviewOnly = true;
    }
    reset();
}

CoursePracticeState::~CoursePracticeState() = default;

QStringList CoursePracticeState::words() const
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    // Runs of blanks count as one separator: "  I  am here " gives three words. m_wordBank and
    // m_chosen hold positions in this list.
    return unit().sentence.trimmed().split(blanks, Qt::SkipEmptyParts);
}

QList<int> CoursePracticeState::reviewIndices() const
{
    // The positions come out in ascending order, which next() and previous() rely on.
    QList<int> out;
    for (int i = 0; i < unitCount(); ++i) {
        if (m_config.units.at(i)->needsReview(m_mode))
            out.append(i);
    }
    return out;
}

int CoursePracticeState::next() const
{
    // In review only units that still need it count. With positions 1, 4 and 6 and the current
    // unit at 4, next() gives 6 and previous() gives 1; -1 means there is none.
    if (m_reviewOnly) {
        for (const int i : reviewIndices()) {
            if (i > m_index)
                return i;
        }
        return -1;
    }
    return m_index + 1 < unitCount() ? m_index + 1 : -1;
}

int CoursePracticeState::previous() const
{
    if (m_reviewOnly) {
        // The last match below the current position is the nearest one, so the loop keeps
        // overwriting `found`.
        int found = -1;
        for (const int i : reviewIndices()) {
            if (i < m_index)
                found = i;
        }
        return found;
    }
    // At the first unit this gives -1, the same "none" as in review; choose() refuses it.
    return m_index - 1;
}

int CoursePracticeState::completedCount() const
{
    return int(std::count_if(m_config.units.cbegin(), m_config.units.cend(),
                             [this](const auto& unit) { return unit->completed(m_mode); }));
}

void CoursePracticeState::clearFeedback()
{
    m_error.reset();
    m_notice.reset();
}

void CoursePracticeState::setBusy(bool busy)
{
    m_busy = busy;
    Q_EMIT busyChanged(busy);
}

void CoursePracticeState::setInput(const QString& text)
{
    // Setting the same text again emits nothing, so an input field that echoes its text causes no
    // loop.
    if (locked() || text == m_input)
        return;
    m_input = text;
    Q_EMIT changed();
}

void CoursePracticeState::reset()
{
    m_listened = false;
    ++m_attempt;
    ++m_listeningKey;
    m_input.clear();
    m_chosen.clear();
    const int count = int(words().size());
    // The bank holds positions instead of words, so that a word occurring twice in the sentence
    // remains two separate choices.
    m_wordBank.clear();
    for (int i = 0; i < count; ++i)
        m_wordBank.append(i);
    // Fisher–Yates; the order may come out as the sentence's own.
    QRandomGenerator* random = QRandomGenerator::global();
    // bounded(i + 1) gives 0 to i, so an entry may also stay where it is. For four words i runs 3,
    // 2, 1; with none or one the loop is skipped.
    for (int i = count - 1; i > 0; --i)
        m_wordBank.swapItemsAt(i, int(random->bounded(i + 1)));
    m_result.reset();
    m_error.reset();
    m_notice.reset();
    // Without a stored fingerprint the next submit() takes a new submission id, even for the same
    // answer.
    m_submissionId.reset();
    m_submissionFingerprint.reset();
    m_usedHint = false;
    m_showReference = false;
    Q_EMIT inputCleared();
    Q_EMIT changed();
}

void CoursePracticeState::choose(int index)
{
    // A pending submit() will write its result into the current state, so moving now would show
    // that result under another unit.
    if (m_busy || index < 0 || index >= unitCount())
        return;
    m_index = index;
    reset();
}

void CoursePracticeState::switchMode(PracticeMode mode)
{
    if (m_busy)
        return;
    m_mode = mode;
    // Looks for the first unit that has work in the new mode: one needing review while reviewing,
    // otherwise one not completed. If units 0 and 1 of four are completed, the target is 2.
    int target = -1;
    for (int i = 0; i < unitCount() && target < 0; ++i) {
        const CourseUnit& u = *m_config.units.at(i);
        const bool qualifies = m_reviewOnly ? u.needsReview(mode) : !u.completed(mode);
        if (qualifies)
            target = i;
    }
    // Reading, or a mode with no such unit, starts at the first unit and ends the review.
    if (mode == PracticeMode::reading || target < 0) {
        m_reviewOnly = false;
        m_index = 0;
    } else {
        m_index = target;
    }
    reset();
}

void CoursePracticeState::toggleReview()
{
    if (m_busy)
        return;
    // Leaving the review keeps the current unit. Entering it jumps to the first unit that needs
    // review and does nothing if there is none.
    if (m_reviewOnly) {
        m_reviewOnly = false;
        reset();
        return;
    }
    const QList<int> indices = reviewIndices();
    if (indices.isEmpty())
        return;
    m_index = indices.first();
    m_reviewOnly = true;
    reset();
}

void CoursePracticeState::hint()
{
    if (m_busy)
        return;
    // The flag travels with the answer and stays set until reset(), so help once taken counts for
    // later submissions of this attempt too. showReference() sets it as well.
    m_usedHint = true;
    const QStringList w = words();
    clearFeedback();
    m_notice = text::firstWord + (w.isEmpty() ? QString() : w.first());
    Q_EMIT changed();
}

void CoursePracticeState::showReference()
{
    if (m_busy)
        return;
    m_usedHint = true;
    m_showReference = true;
    Q_EMIT changed();
}

void CoursePracticeState::chooseWord(int wordIndex)
{
    // Only positions from the bank are accepted, and each just once.
    if (locked() || !m_wordBank.contains(wordIndex) || m_chosen.contains(wordIndex))
        return;
    m_chosen.append(wordIndex);
    Q_EMIT changed();
}

void CoursePracticeState::removeWord(int wordIndex)
{
    // removeOne() both tests and removes, so changed() is emitted only if the word had been
    // chosen.
    if (locked() || !m_chosen.removeOne(wordIndex))
        return;
    Q_EMIT changed();
}

void CoursePracticeState::markListened()
{
    if (m_listened)
        return;
    m_listened = true;
    Q_EMIT changed();
}

QCoro::Task<PracticeGrade> CoursePracticeState::grade(PracticeAttempt attempt)
{
    const CourseUnit& u = unit();
    // Guests and offline learners are graded here against the unit's sentence, without a request.
    if (m_config.guest || offline())
        co_return PracticeGrade::onDevice(attempt, u.sentence);
    CourseService service(*m_config.client);
    // The answer belongs to the learner signed in when it was given: an expired token is renewed
    // once for that learner and the answer sent again with the same submission id.
    if (std::optional<AccountBinding> account = bindSignedInUser(m_config.client, m_config.currentUserId))
        service.pinTo(std::move(*account));
    auto submitting = service.submitAnswer(m_config.courseId, u, std::move(attempt));
    // Awaiting here, instead of handing the task on, keeps the local service alive until the grade
    // has arrived.
    co_return co_await std::move(submitting);
}

QCoro::Task<void> CoursePracticeState::submit()
{
    if (m_busy || !gradedMode())
        co_return;
    clearFeedback();
    QString answer;
    if (m_mode == PracticeMode::order) {
        const QStringList w = words();
        QStringList picked;
        for (const int i : std::as_const(m_chosen))
            picked.append(w.value(i));
        answer = picked.join(QLatin1Char(' '));
    } else {
        answer = m_input;
    }
    // Tested before the empty answer, so a learner who has not listened yet is told that first.
    if (m_mode == PracticeMode::dictation && !m_listened) {
        m_error = text::listenFirst;
        Q_EMIT changed();
        co_return;
    }
    if (answer.trimmed().isEmpty()) {
        m_error = text::emptyAnswer;
        Q_EMIT changed();
        co_return;
    }

    // The shared pointer keeps the unit alive during the waits below.
    const std::shared_ptr<const CourseUnit> target = m_config.units.at(m_index);
    PracticeAttempt attempt{target->revision, m_mode, answer, m_usedHint, QString()};
    json::Writer fingerprint;
    fingerprint.beginArray()
        .value(target->id)
        .beginObject()
        .field("unit_revision", attempt.unitRevision)
        .field("mode", practiceModeWire(attempt.mode))
        .field("answer", attempt.answer)
        .field("used_hint", attempt.usedHint)
        .endObject()
        .endArray();
    const QByteArray content = fingerprint.bytes();
    if (content != m_submissionFingerprint) {
        m_submissionFingerprint = content;
        m_submissionId = newRequestId();
    }
    attempt.submissionId = *m_submissionId;
    const PracticeMode mode = m_mode;

    setBusy(true);
    Q_EMIT changed();

    QPointer<CoursePracticeState> self(this);
    std::exception_ptr failure;
    std::optional<PracticeGrade> graded;
    try {
        // Offline the answer is queued before it is graded, so a result never appears for an
        // answer the store refused.
        if (offline()) {
            if (!m_config.offlineStore)
                throw StateError(QStringLiteral("离线练习暂不可用"));
            auto queuing = m_config.offlineStore->enqueue(*m_config.offlineUserId, m_config.courseId, target->id, attempt);
            co_await std::move(queuing);
            if (!self)
                co_return;
        }
        auto grading = grade(attempt);
        graded = co_await std::move(grading);
    } catch (...) {
        failure = std::current_exception();
    }
    // Placed after the handler so that success and failure both pass it before a member is
    // touched.
    if (!self)
        co_return;

    if (graded) {
        m_result = PracticeResult{graded->grade.correct, graded->grade.usedHint, graded->reference};
        Q_EMIT answerGraded(target->id, mode, graded->grade);
        // A slot of answerGraded may have deleted this object.
        if (!self)
            co_return;
        // The result carries the reference, so submitting again without reset() counts as helped.
        // Clearing the id makes that a new submission; the failure branch keeps it for the retry.
        m_usedHint = true;
        m_submissionId.reset();
        m_submissionFingerprint.reset();
        if (offline())
            m_notice = text::savedOffline;
    } else {
        m_error = failureText(failure) + text::retryable;
    }
    setBusy(false);
    Q_EMIT changed();
}

QCoro::Task<void> CoursePracticeState::lookup(QString word)
{
    if (offline()) {
        clearFeedback();
        m_error = text::lookupOffline;
        Q_EMIT changed();
        co_return;
    }
    if (m_busy)
        co_return;
    // Strips both ends but nothing inside: "(don't," becomes "don't". Pure punctuation leaves an
    // empty word and ends the look-up.
    static const QRegularExpression edges(QStringLiteral("^[^a-zA-Z0-9]+|[^a-zA-Z0-9]+$"));
    word.remove(edges);
    if (word.isEmpty())
        co_return;

    // Remembered now and compared after the dialog, which may stay open while the sign-in changes.
    const std::optional<qint64> user = m_config.currentUserId ? m_config.currentUserId() : std::nullopt;
    setBusy(true);
    clearFeedback();
    Q_EMIT changed();

    QPointer<CoursePracticeState> self(this);
    std::exception_ptr failure;
    try {
        // The token of the account that starts the look-up goes with the addition, so a changed
        // sign-in refuses it unsent.
        std::optional<QString> token;
        if (!m_config.guest) {
            auto tokenRead = m_config.client->tokens().readAccessToken();
            token = co_await std::move(tokenRead);
            if (!self)
                co_return;
        }
        auto asking = lookUpWord(*m_config.client, word);
        const DictionaryEntry entry = co_await std::move(asking);
        if (!self)
            co_return;

        const QString definitionText = entry.senses();
        bool collect = false;
        // Without a dialog nobody can ask for the word to be kept, so nothing is added.
        if (m_dialog) {
            auto asked = m_dialog(WordLookupPrompt{word, definitionText.trimmed().isEmpty() ? QString() : definitionText,
                                                   m_config.guest});
            collect = co_await std::move(asked);
            if (!self)
                co_return;
        }
        if (collect && m_config.guest) {
            requestLogin();
        } else if (collect) {
            const std::optional<qint64> now = m_config.currentUserId ? m_config.currentUserId() : std::nullopt;
            // If the learner has changed or signed out, the word is dropped without a notice or an
            // error.
            if (now == user && user) {
                // A missing token fails here, since the addition could not be tied to the account
                // that asked.
                if (!token)
                    throw StateError(PinnedNotebookWriter::noTokenMessage);
                NotebookWord added;
                added.word = word;
                auto adding = addToCurrentVocabularyNotebook(*m_config.client, added, NotebookWriteOptions{false, token});
                co_await std::move(adding);
                if (!self)
                    co_return;
                m_notice = text::wordSaved;
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure)
        m_error = failureText(failure);
    setBusy(false);
    Q_EMIT changed();
}

QCoro::Task<void> CoursePracticeState::collectSentence()
{
    if (offline()) {
        clearFeedback();
        m_error = text::collectOffline;
        Q_EMIT changed();
        co_return;
    }
    if (m_config.guest) {
        requestLogin();
        co_return;
    }
    if (m_busy)
        co_return;
    setBusy(true);
    clearFeedback();
    Q_EMIT changed();
    const CourseUnit& u = unit();
    // The texts are copied before the first wait, so the addition does not depend on the current
    // unit afterwards.
    NotebookSentence sentence;
    sentence.sentence = u.sentence;
    sentence.translation = u.translation;
    // Course 12 is recorded as "课程 12".
    sentence.source = QStringLiteral("课程 ") + QString::number(m_config.courseId);
    sentence.context = u.sentence;

    QPointer<CoursePracticeState> self(this);
    std::exception_ptr failure;
    try {
        auto adding = addToCurrentSentenceNotebook(*m_config.client, sentence, NotebookWriteOptions{false, std::nullopt});
        co_await std::move(adding);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // Either way the busy state ends below, so a failed addition can be tried again.
    if (failure)
        m_error = errorMessage(failure);
    else
        m_notice = text::sentenceSaved;
    setBusy(false);
    Q_EMIT changed();
}
