#pragma once

// The membership page's state: the account's membership and course orders, read only.

#include "core/online/learning_commerce.h"
#include "core/online/owned_page_state.h"

#include <optional>

class LearningCommerceState : public OwnedPageState {
    Q_OBJECT
public:
    using OwnedPageState::OwnedPageState;

    const std::optional<LearningCommerce>& data() const { return m_data; }
    // Moves on whenever the orders shown change.
    int version() const { return m_version; }

    QCoro::Task<void> load() override;

protected:
    void resetAccount() override;

private:
    std::optional<LearningCommerce> m_data;
    int m_version = 0;
};
