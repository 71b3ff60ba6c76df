#pragma once

#include "core/local_learning/local_media_learning_state.h"

#include <QFrame>
#include <QList>

class LocalLearningPresentation;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class LocalLearningTimingPanel;

// The practice card of the cards layout: the cue to type, the word input with its submit button
// and feedback, the switches (text, translation, repeat, auto-skip, delay), moving between cues,
// the actions on the cue, its note and, when opened, the timing panel.
class LocalCardsPracticeCard : public QFrame {
    Q_OBJECT
public:
    LocalCardsPracticeCard(LocalMediaLearningState& state, LocalLearningPresentation& presentation, QWidget* parent = nullptr);

    QLineEdit* input() const { return m_input; }
    void render();

private:
    QPushButton* button(const QString& text, const QString& glyph, const QString& variant, const QString& objectName,
                        std::function<void()> action);
    QPushButton* chip(const QString& text, const QString& objectName, std::function<void(bool)> action);
    void renderSubmit();

    LocalMediaLearningState& m_state;
    LocalLearningPresentation& m_presentation;
    QLabel* m_heading;
    QLabel* m_noCues;
    QWidget* m_practice;
    QLabel* m_masked;
    QLabel* m_original;
    QLabel* m_translation;
    QLineEdit* m_input;
    QPushButton* m_submit;
    QLabel* m_feedback;
    QPushButton* m_originalChip;
    QPushButton* m_translationChip;
    QPushButton* m_repeatChip;
    QPushButton* m_autoSkipChip;
    QComboBox* m_delay;
    QList<int> m_delays;
    QPushButton* m_previous;
    QPushButton* m_replay;
    QPushButton* m_next;
    QList<QPushButton*> m_actions;
    QPushButton* m_note;
    QPushButton* m_timingToggle;
    QLabel* m_noteText;
    QFrame* m_timingBox;
    LocalLearningTimingPanel* m_timingPanel;
};
