/*
 * Fetches the account's commerce data through runLoad() and keeps it with a version that rises on
 * each applied load and each account reset.
 */
#include "core/online/learning_commerce_state.h"

void LearningCommerceState::resetAccount()
{
    m_data.reset();
    m_error.reset();
    m_loading = false;
    ++m_version;
}

QCoro::Task<void> LearningCommerceState::load()
{
    if (!accountId())
        co_return;
    Fetch fetch = [this](Applies) -> QCoro::Task<Apply> {
        auto asking = learning_commerce::fetch(*this);
        LearningCommerce fetched = co_await std::move(asking);
        // The members change only when this closure is called, not when the answer arrives.
        co_return [this, fetched = std::move(fetched)] {
            m_data = fetched;
            ++m_version;
        };
    };
    QCoro::Task<void> loading = runLoad(std::move(fetch));
    co_await std::move(loading);
}
