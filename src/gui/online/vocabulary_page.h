#pragma once

#include "gui/online/notebook_page.h"

class PageFactories;

// The home shell's "单词本": the account's vocabulary notebooks, one at a time with its words.
// Every action ends in the notice "操作成功" or the failure's text; deleting asks nothing.
class VocabularyPage : public NotebookPage {
    Q_OBJECT
public:
    explicit VocabularyPage(ApiClient& api, QWidget* parent = nullptr);
    // The home shell's destination; the client outlives the pages.
    static void registerPage(PageFactories& pages, ApiClient& api);

    QCoro::Task<void> deleteEntry(qint64 id);

protected:
    QString chipLabel(const OnlineNotebook& notebook) const override;
    QWidget* entryRow(const NotebookEntry& entry, QWidget* parent) override;
    QCoro::Task<void> createNotebook() override;
    QCoro::Task<void> addEntry() override;
    QCoro::Task<void> makeCurrent() override;
    bool addEnabled() const override { return true; }
    bool makeCurrentShown() const override;

private:
    // Waits for the request; shows "操作成功" or the failure. True on success.
    QCoro::Task<bool> operate(QCoro::Task<json::Document> request);
    // The words again after an action; a failure leaves them as they were.
    QCoro::Task<void> reloadEntries(qint64 id);
};
