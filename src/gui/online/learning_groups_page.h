#pragma once

// The classes and study groups of the signed-in account: create, join with a code, open one to
// see its code, assignments and seven-day leaderboard, renew the code and take part in the
// leaderboard or leave it.

#include "core/online/learning_groups.h"
#include "gui/online/owned_learning_page.h"

#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;

class LearningGroupsPage : public OwnedLearningPage {
    Q_OBJECT
public:
    explicit LearningGroupsPage(QWidget* parent = nullptr);

    const QList<LearningGroupSummary>& groups() const { return m_groups; }
    const std::optional<LearningGroupDetail>& detail() const { return m_detail; }
    const QString& kind() const { return m_kind; }
    bool busy() const { return m_busy; }

    QCoro::Task<void> load() override;
    // One group action; its answer becomes the shown group and the list is fetched again.
    QCoro::Task<void> run(QString path, QByteArray method, std::optional<QByteArray> body);

protected:
    void resetAccount() override;
    void render() override;

private:
    void rebuildGroups();
    void rebuildDetail();

    QList<LearningGroupSummary> m_groups;
    std::optional<LearningGroupDetail> m_detail;
    QString m_kind = QStringLiteral("group");
    bool m_busy = false;
    int m_groupsVersion = 0;
    int m_shownGroups = -1;
    int m_detailVersion = 0;
    int m_shownDetail = -1;

    QLabel* m_signIn;
    QLabel* m_errorLabel;
    QWidget* m_progress;
    QWidget* m_createBody;
    QLineEdit* m_title;
    QComboBox* m_kindMenu;
    QPushButton* m_create;
    QLineEdit* m_code;
    QPushButton* m_join;
    owned_page::Rows* m_groupRows;
    owned_page::Rows* m_detailRows;
};
