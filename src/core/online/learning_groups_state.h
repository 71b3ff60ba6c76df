#pragma once

// The groups page's state: the account's groups, the group opened or changed last, the kind a
// new one is created as, and one group action at a time.

#include "core/online/learning_groups.h"
#include "core/online/owned_page_state.h"

#include <functional>
#include <optional>

class LearningGroupsState : public OwnedPageState {
    Q_OBJECT
public:
    using OwnedPageState::OwnedPageState;

    const QList<LearningGroupSummary>& groups() const { return m_groups; }
    const std::optional<LearningGroupDetail>& detail() const { return m_detail; }
    const QString& kind() const { return m_kind; }
    bool busy() const { return m_busy; }
    // Move on whenever the list, or the group shown, changes.
    int groupsVersion() const { return m_groupsVersion; }
    int detailVersion() const { return m_detailVersion; }

    // "group" or "class"; anything else is "group".
    void setKind(const QString& kind);
    QCoro::Task<void> load() override;
    // The group actions: each answer becomes the shown group and the list is fetched again.
    QCoro::Task<void> create(QString title);
    QCoro::Task<void> join(QString code);
    QCoro::Task<void> open(QString id);
    QCoro::Task<void> renewInvite(QString id);
    QCoro::Task<void> setLeaderboardVisible(QString id, bool visible);

protected:
    void resetAccount() override;

private:
    using Action = std::function<QCoro::Task<std::optional<LearningGroupDetail>>()>;
    QCoro::Task<void> run(Action action);

    QList<LearningGroupSummary> m_groups;
    std::optional<LearningGroupDetail> m_detail;
    QString m_kind = QStringLiteral("group");
    bool m_busy = false;
    int m_groupsVersion = 0;
    int m_detailVersion = 0;
};
