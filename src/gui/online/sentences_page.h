#pragma once

#include "gui/online/notebook_page.h"

class PageFactories;

// The home shell's "句子本": the account's sentence notebooks, one at a time with its sentences.
// Each action has its own success notice, shown last; removing asks first; a new notebook is
// selected at once.
class SentencesPage : public NotebookPage {
    Q_OBJECT
public:
    explicit SentencesPage(ApiClient& api, QWidget* parent = nullptr);
    // The home shell's destination; the client outlives the pages.
    static void registerPage(PageFactories& pages, ApiClient& api);

    QCoro::Task<void> deleteEntry(qint64 id);

protected:
    QString chipLabel(const OnlineNotebook& notebook) const override;
    QWidget* entryRow(const NotebookEntry& entry, QWidget* parent) override;
    QCoro::Task<void> createNotebook() override;
    QCoro::Task<void> addEntry() override;
    QCoro::Task<void> makeCurrent() override;
    bool addEnabled() const override { return listing().selectedId().has_value(); }
    bool makeCurrentShown() const override;
};
