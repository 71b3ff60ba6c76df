#pragma once

// The state of a page whose content belongs to the signed-in account, without its widgets: the
// account check and generation of OwnedLearningState, the page's load with its busy flag and
// error, and `changed()` after every change, so the page draws it again.

#include "core/online/owned_learning_state.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <exception>
#include <functional>
#include <optional>

class OwnedPageState : public QObject, public OwnedLearningState {
    Q_OBJECT
public:
    explicit OwnedPageState(QObject* parent = nullptr);
    ~OwnedPageState() override;

    // Fetches the page's data (the refresh button's action too).
    virtual QCoro::Task<void> load() = 0;

    // The page's data is being fetched.
    bool loading() const { return m_loading; }
    // The last failure to show; empty when there is none.
    const std::optional<QString>& error() const { return m_error; }

Q_SIGNALS:
    // Anything shown changed.
    void changed();

protected:
    // How a fetched result comes into the state.
    using Apply = std::function<void()>;
    // Whether a load is still the current one: the state stands, its generation is the current
    // one and no later load has begun.
    using Applies = std::function<bool()>;
    // Fetches the page's data and hands back how to apply it. Between its own waits it asks
    // `applies` before it touches the state, and hands back nothing once that is false.
    using Fetch = std::function<QCoro::Task<Apply>(Applies applies)>;

    // The load of every account page: loading on and the error cleared, `fetch` run, then its
    // result applied or its failure kept as the error (`loadErrorText`), only while the load
    // still applies; announced when it starts and when it ends.
    QCoro::Task<void> runLoad(Fetch fetch);
    // The text shown for a load that failed; the service's message by default.
    virtual QString loadErrorText(const std::exception_ptr& failure) const;
    void loadAccount() override;
    void notify() { Q_EMIT changed(); }

    // The pages' own actions set these too; their resetAccount clears them.
    std::optional<QString> m_error;
    bool m_loading = false;

private:
    // Numbers the loads: only the newest applies.
    int m_loadSerial = 0;
};
