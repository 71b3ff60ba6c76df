/*
 * Runs the import as a set of coroutines around one shared state: the chosen paths, the preview,
 * the selection, the result and the busy flag. Choosing a database or directory leads into
 * readPreview(), which fills the preview and ticks what can be imported; importSelected() then
 * copies the ticked media and reads the preview again. Each step changes the fields first and then
 * calls render(), which brings the widgets in line with them. The busy flag keeps operations from
 * overlapping and holds the page open, and the serial numbers tell render() how much of the list
 * model needs refreshing.
 */
#include "gui/local_media/legacy_import_page.h"

#include "core/base/task.h"
#include "core/local_media/local_legacy_importer.h"
#include "core/local_media/local_media_importer.h"
#include "core/platform/platform_registry.h"
#include "gui/local_media/legacy_import_delegate.h"
#include "gui/local_media/legacy_import_model.h"
#include "gui/local_media/legacy_media_list.h"
#include "gui/ui/service_scope.h"
#include "gui/ui/theme.h"
#include "gui/ui/centered_column.h"
#include "gui/ui/icons.h"
#include "gui/ui/page_top_bar.h"
#include "gui/ui/plain_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QPushButton* button(const QString& text, const char* variant, QWidget* parent, const QString& objectName)
{
    auto* b = new QPushButton(text, parent);
    b->setProperty("variant", QString::fromLatin1(variant));
    b->setObjectName(objectName);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

} // namespace

// Builds every widget once, including those that stay hidden at first; later changes only go
// through render().
LocalLegacyImportPage::LocalLegacyImportPage(LocalMediaStore& store, QWidget* parent)
    : QWidget(parent), m_store(store)
{
    setObjectName(QStringLiteral("local-legacy-import-page"));
    setProperty("surface", QStringLiteral("page"));
    // A QWidget subclass doesn't paint its style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    m_topBar = new PageTopBar(QStringLiteral("迁入旧版本地媒体"), true, this);
    m_topBar->setProperty("surface", QStringLiteral("top-bar"));
    m_topBar->setAttribute(Qt::WA_StyledBackground);
    QToolButton* back = m_topBar->backButton();
    // Our back button closes with the page's result; the bar's own one pops without one.
    QObject::disconnect(back, &QToolButton::clicked, nullptr, nullptr);
    back->setToolTip(QStringLiteral("返回本地媒体"));
    back->setAccessibleName(QStringLiteral("返回本地媒体"));
    back->setObjectName(QStringLiteral("legacy-back"));
    connect(back, &QToolButton::clicked, this, &LocalLegacyImportPage::close);
    outer->addWidget(m_topBar);

    auto* scroll = new CenteredColumn(880, false, this);
    scroll->setObjectName(QStringLiteral("legacy-import-scroll"));
    outer->addWidget(scroll, 1);
    QWidget* column = scroll->column();
    QVBoxLayout* body = scroll->columnLayout();
    body->setSpacing(12);

    body->addWidget(plainLabel(QStringLiteral("先预览，再迁入"), column, {.role = QStringLiteral("headline"), .objectName = QStringLiteral("legacy-heading"), .wrap = true}));
    body->addWidget(plainLabel(QStringLiteral("请先关闭旧版，选择 korrin_用户ID.db 或 korrin_20250925.db。只读取你选择的数据库；"
                                             "媒体会复制到新版，旧数据库、原媒体和字幕保持原样。"), column, {.role = QStringLiteral("body"), .wrap = true}));
    body->addWidget(plainLabel(QStringLiteral("恢复专辑、字幕、逐句掌握／错误／忽略状态、复习时间和练习次数。同名专辑会合并。"
                                             "旧表没有保存播放位置，迁入后从开头播放；旧句子本笔记不与媒体记录混合。"), column, {.role = QStringLiteral("secondary"), .wrap = true}));

    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    m_selectDatabase = button(QStringLiteral("选择旧数据库"), "filled", column, QStringLiteral("legacy-select-database"));
    m_selectDatabase->setIcon(icons::icon(QStringLiteral("folder_open"), KorrinTheme::current().buttonText, 18));
    m_relocate = button(QStringLiteral("重新定位媒体目录"), "outlined", column, QStringLiteral("legacy-relocate-media"));
    m_reread = button(QStringLiteral("重新预览"), "text", column, QStringLiteral("legacy-reread-preview"));
    actions->addWidget(m_selectDatabase);
    actions->addWidget(m_relocate);
    actions->addWidget(m_reread);
    actions->addStretch();
    body->addSpacing(4);
    body->addLayout(actions);

    m_databaseLabel = plainLabel({}, column, {.role = QStringLiteral("caption"), .objectName = QStringLiteral("legacy-database-path"), .wrap = true});
    m_databaseLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_directoryLabel = plainLabel({}, column, {.role = QStringLiteral("caption"), .objectName = QStringLiteral("legacy-media-directory"), .wrap = true});
    m_directoryLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* paths = new QVBoxLayout;
    paths->setSpacing(2);
    paths->addWidget(m_databaseLabel);
    paths->addWidget(m_directoryLabel);
    body->addLayout(paths);

    m_busyBox = new QWidget(column);
    m_busyBox->setObjectName(QStringLiteral("legacy-busy"));
    auto* busyLayout = new QVBoxLayout(m_busyBox);
    busyLayout->setContentsMargins(0, 4, 0, 4);
    busyLayout->setSpacing(6);
    m_progress = new QProgressBar(m_busyBox);
    // An empty range turns the bar into a moving busy indicator; the media count appears in the
    // status text instead.
    m_progress->setRange(0, 0);
    m_statusLabel = plainLabel({}, m_busyBox, {.role = QStringLiteral("secondary"), .objectName = QStringLiteral("legacy-status"), .wrap = true});
    busyLayout->addWidget(m_progress);
    busyLayout->addWidget(m_statusLabel);
    body->addWidget(m_busyBox);

    m_errorLabel = plainLabel({}, column, {.role = QStringLiteral("error"), .objectName = QStringLiteral("legacy-error"), .wrap = true});
    m_errorLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    body->addWidget(m_errorLabel);

    m_resultCard = new QFrame(column);
    m_resultCard->setObjectName(QStringLiteral("legacy-result-card"));
    m_resultCard->setProperty("surface", QStringLiteral("card"));
    auto* resultLayout = new QVBoxLayout(m_resultCard);
    resultLayout->setContentsMargins(20, 16, 20, 16);
    resultLayout->setSpacing(6);
    m_resultLabel = plainLabel({}, m_resultCard, {.role = QStringLiteral("subtitle"), .objectName = QStringLiteral("legacy-result"), .wrap = true});
    m_resultMessages = plainLabel({}, m_resultCard, {.role = QStringLiteral("error"), .objectName = QStringLiteral("legacy-result-messages"), .wrap = true});
    m_resultMessages->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_resultHint = plainLabel(QStringLiteral("失败的媒体可以重新定位后重试；已迁入的记录会自动跳过。"), m_resultCard, {.role = QStringLiteral("secondary"), .objectName = QStringLiteral("legacy-result-hint"), .wrap = true});
    resultLayout->addWidget(m_resultLabel);
    resultLayout->addWidget(m_resultMessages);
    resultLayout->addWidget(m_resultHint);
    body->addWidget(m_resultCard);

    m_previewBox = new QWidget(column);
    m_previewBox->setObjectName(QStringLiteral("legacy-preview"));
    auto* previewLayout = new QVBoxLayout(m_previewBox);
    previewLayout->setContentsMargins(0, 8, 0, 0);
    previewLayout->setSpacing(6);
    m_summary = plainLabel({}, m_previewBox, {.role = QStringLiteral("subtitle"), .objectName = QStringLiteral("legacy-summary"), .wrap = true});
    m_matchedLine = plainLabel({}, m_previewBox, {.role = QStringLiteral("secondary"), .objectName = QStringLiteral("legacy-matched"), .wrap = true});
    m_relocateHint = plainLabel(QStringLiteral("媒体换过位置时，选择原专辑目录或包含各专辑的父目录。"
                                              "遇到同名文件且无法确定归属时，会保留为缺失，不会任意选择。"), m_previewBox, {.role = QStringLiteral("secondary"), .objectName = QStringLiteral("legacy-relocate-hint"), .wrap = true});
    m_model = new LegacyPreviewModel(this);
    // The model only reports a tick. setSelected() records it, and render() hands the new
    // selection back to the model.
    m_model->onToggle = [this](const QString& key, bool on) { setSelected(key, on); };
    m_list = new LegacyMediaList(m_model, m_previewBox);
    m_list->setObjectName(QStringLiteral("legacy-media-list"));
    // Detail rows change the total height, so the fixed height has to be worked out again after
    // each expand or collapse.
    connect(m_list, &QTreeView::expanded, this, &LocalLegacyImportPage::fitListHeight);
    connect(m_list, &QTreeView::collapsed, this, &LocalLegacyImportPage::fitListHeight);
    m_noMedia = plainLabel(QStringLiteral("旧数据库中没有可恢复的媒体记录。仍可迁入空专辑。"), m_previewBox, {.role = QStringLiteral("secondary"), .objectName = QStringLiteral("legacy-no-media"), .wrap = true});
    previewLayout->addWidget(m_summary);
    previewLayout->addWidget(m_matchedLine);
    previewLayout->addWidget(m_relocateHint);
    previewLayout->addWidget(m_list);
    previewLayout->addWidget(m_noMedia);
    auto* confirm = new QHBoxLayout;
    confirm->setContentsMargins(0, 8, 0, 0);
    confirm->setSpacing(8);
    m_import = button(QString(), "filled", m_previewBox, QStringLiteral("legacy-confirm-import"));
    m_back = button(QStringLiteral("返回本地媒体"), "text", m_previewBox, QStringLiteral("legacy-return"));
    confirm->addWidget(m_import);
    confirm->addWidget(m_back);
    confirm->addStretch();
    previewLayout->addLayout(confirm);
    body->addWidget(m_previewBox);
    body->addStretch();

    connect(m_selectDatabase, &QPushButton::clicked, this, [this] { startTask(this, chooseDatabase()); });
    connect(m_relocate, &QPushButton::clicked, this, [this] { startTask(this, chooseMediaDirectory()); });
    connect(m_reread, &QPushButton::clicked, this, [this] { startTask(this, readPreview()); });
    connect(m_import, &QPushButton::clicked, this, [this] { startTask(this, importSelected()); });
    connect(m_back, &QPushButton::clicked, this, &LocalLegacyImportPage::close);

    // Brings the widgets to the empty starting state: no paths, no error, no result and no
    // preview.
    render();
}

// Defined here, where LocalLegacyImporter is a complete type, because the unique_ptr to it needs
// that to delete it.
LocalLegacyImportPage::~LocalLegacyImportPage() = default;

QRect LocalLegacyImportPage::checkBoxArea(const QRect& rowRect)
{
    return legacyCheckBoxArea(rowRect);
}

// Creates the importer on first use and keeps it for later previews and imports. The service scope
// is therefore looked up from the page when an operation needs it, not during construction.
LocalLegacyImporter& LocalLegacyImportPage::importer()
{
    if (!m_importer)
        m_importer = std::make_unique<LocalLegacyImporter>(
            m_store, std::make_shared<SqliteLegacyDatabaseReader>(ServiceScope::of(this).directories().temp));
    return *m_importer;
}

void LocalLegacyImportPage::close()
{
    // The same rule as allowBack(), applied to the page's own buttons.
    if (m_busy)
        return;
    // Without a navigator the page simply stays as it is.
    if (auto* navigator = Navigator::of(this))
        navigator->popPage(this, QVariant(m_changed));
}

void LocalLegacyImportPage::setSelected(const QString& sourceKey, bool on)
{
    // Leaving early when nothing changes keeps a key from being appended twice, so the list and
    // the set hold the same keys.
    if (m_busy || on == m_selectedSet.contains(sourceKey))
        return;
    if (on) {
        m_selected.append(sourceKey);
        m_selectedSet.insert(sourceKey);
    } else {
        m_selected.removeOne(sourceKey);
        m_selectedSet.remove(sourceKey);
    }
    // Makes render() pass the new selection to the model without a reset, so expanded rows stay
    // expanded.
    ++m_selectionSerial;
    render();
}

QCoro::Task<void> LocalLegacyImportPage::chooseDatabase()
{
    return choose(true);
}

QCoro::Task<void> LocalLegacyImportPage::chooseMediaDirectory()
{
    return choose(false);
}

// Asks for a database or a media directory and then reads the preview. Cancelling the dialog keeps
// the paths, preview and result as they were and only clears an earlier error.
QCoro::Task<void> LocalLegacyImportPage::choose(bool database)
{
    if (m_busy)
        co_return;
    // Set before the dialog opens, so a second click can't open another one and the page can't be
    // left while it is up.
    m_busy = true;
    m_error.reset();
    render();
    // The page may be destroyed while the coroutine is suspended, so self is checked after each
    // co_await before a member is touched.
    QPointer<LocalLegacyImportPage> self(this);
    try {
        FileDialogs* dialogs = ServiceScope::fileDialogs(this);
        // Thrown inside the try block so that it ends up in the error label like other failures.
        if (!dialogs)
            throw PlatformError(QStringLiteral("无法打开文件选择窗口"));
        std::optional<QString> picked;
        if (database) {
            OpenFileOptions options;
            options.title = QStringLiteral("选择旧数据库");
            options.groups = {FileTypeGroup{QStringLiteral("旧版 SQLite 数据库"),
                                            {QStringLiteral("db"), QStringLiteral("sqlite"), QStringLiteral("sqlite3")}}};
            auto pick = dialogs->openFile(options);
            picked = co_await std::move(pick);
        } else {
            auto pick = dialogs->directory(QStringLiteral("重新定位媒体目录"), QStringLiteral("使用此媒体目录"));
            picked = co_await std::move(pick);
        }
        if (!self)
            co_return;
        if (picked) {
            if (database) {
                m_databasePath = *picked;
                // A directory belongs to the database it was chosen for, and the old result
                // describes an import from the previous one. Picking only a directory keeps both
                // the database and the result.
                m_mediaDirectory.reset();
                m_result.reset();
            } else {
                m_mediaDirectory = *picked;
            }
            // Runs while m_busy is already set, which works because readPreview() doesn't test
            // that flag. It also catches its own failures, so the error it stores is still there
            // when control returns here.
            auto read = readPreview();
            co_await std::move(read);
            if (!self)
                co_return;
        }
    } catch (...) {
        if (!self)
            co_return;
        m_error = localMediaError(std::current_exception());
    }
    // Needed for a cancelled or failed dialog; after a completed read the flag is already cleared.
    m_busy = false;
    render();
}

// Reads the chosen database into a new preview and ticks everything that can be imported. It does
// nothing without a database. It doesn't refuse when busy, since choose() and importSelected()
// call it in the middle of their own work; the button that starts it directly is disabled by
// render() during that time.
QCoro::Task<void> LocalLegacyImportPage::readPreview()
{
    if (!m_databasePath)
        co_return;
    m_busy = true;
    m_error.reset();
    // The old preview goes before the wait, so the page never shows it beside a newer path. The
    // raised serial makes the following render() empty the list.
    m_preview.reset();
    ++m_previewSerial;
    m_status = QStringLiteral("读取旧版记录和核对媒体路径…");
    render();
    QPointer<LocalLegacyImportPage> self(this);
    try {
        auto task = importer().preview(*m_databasePath, m_mediaDirectory);
        LegacyImportPreview preview = co_await std::move(task);
        if (!self)
            co_return;
        // Ticks made by hand don't survive a new read: the selection starts again with all
        // importable media, in preview order.
        m_selected.clear();
        for (const auto& m : preview.media) {
            if (m.importable())
                m_selected.append(m.sourceKey);
        }
        // Rebuilt from the list so that both hold the same keys.
        m_selectedSet = QSet<QString>(m_selected.begin(), m_selected.end());
        ++m_selectionSerial;
        m_preview = std::move(preview);
        // A second step is needed because the render() above has already taken the first. On the
        // first read the serial goes from 0 to 1 for the emptied list and to 2 for the filled one.
        ++m_previewSerial;
    } catch (...) {
        if (!self)
            co_return;
        // The preview stays empty after a failure, so the preview box is hidden and
        // importSelected() returns at once.
        m_error = localMediaError(std::current_exception());
    }
    m_busy = false;
    m_status.reset();
    render();
}

// Imports the ticked media, keeps the result for the result card and reads the preview again so
// that the list shows the new state.
QCoro::Task<void> LocalLegacyImportPage::importSelected()
{
    if (!m_preview || m_busy)
        co_return;
    m_busy = true;
    m_error.reset();
    m_status = QStringLiteral("正在复制媒体并保存旧学习记录…");
    render();
    QPointer<LocalLegacyImportPage> self(this);
    try {
        // Holds the guarded pointer by value, so a report that arrives after the page is gone is
        // ignored. Rendering for each report is cheap for the list: the serials haven't moved, so
        // the model isn't touched.
        auto progress = [self](int done, int total) {
            if (!self)
                return;
            self->m_status = QStringLiteral("正在迁入 %1 / %2 个媒体…").arg(done).arg(total);
            self->render();
        };
        // The preview and the selection stay as they are during the import, because ticks and new
        // reads are blocked while busy.
        auto task = importer().import(*m_preview, progress, m_selected);
        LegacyImportResult result = co_await std::move(task);
        if (!self)
            co_return;
        // Set as soon as the import returns a result, even one with zero media, and not cleared
        // later; close() hands it to the opener.
        m_changed = true;
        m_result = std::move(result);
        // Doesn't touch m_result, so the result card stays visible above the new preview.
        auto read = readPreview();
        co_await std::move(read);
        if (!self)
            co_return;
    } catch (...) {
        if (!self)
            co_return;
        m_error = localMediaError(std::current_exception());
    }
    m_busy = false;
    m_status.reset();
    render();
}

void LocalLegacyImportPage::fitListHeight()
{
    // The list grows with its rows so the page scrolls as one column; beyond the largest widget
    // height it scrolls by itself.
    qint64 height = 0;
    const int rows = m_model->rowCount();
    const int media = m_model->mediaCount();
    // Media rows share one height, so they are counted by multiplication and only expanded ones
    // need their children measured.
    height += qint64(media) * LegacyPreviewModel::mediaRowHeight;
    for (int row = 0; row < media; ++row) {
        const QModelIndex at = m_model->index(row, 0);
        if (!m_list->isExpanded(at))
            continue;
        for (int child = 0, n = m_model->rowCount(at); child < n; ++child)
            height += m_model->rowHeight(m_model->index(child, 0, at));
    }
    // Message rows come after the media. Adding them up can stop at the widget limit, since the
    // height is capped below anyway.
    for (int row = media; row < rows && height < QWIDGETSIZE_MAX; ++row)
        height += m_model->rowHeight(m_model->index(row, 0));
    // Three collapsed media rows and one invalid album give 3 * 92 + (20 + 8 + 12) = 316, plus 2
    // px of slack. The cap lies just under QWIDGETSIZE_MAX.
    m_list->setFixedHeight(int(std::min<qint64>(height + 2, 16000000)));
}

// Sets every changing widget from the fields, so it can be called at any time and as often as
// needed. A change to a field shows only after the next call.
void LocalLegacyImportPage::render()
{
    m_topBar->backButton()->setEnabled(!m_busy);
    m_selectDatabase->setEnabled(!m_busy);
    const bool chosen = m_databasePath.has_value();
    m_relocate->setVisible(chosen);
    m_reread->setVisible(chosen);
    m_relocate->setEnabled(!m_busy);
    m_reread->setEnabled(!m_busy);
    m_databaseLabel->setVisible(chosen);
    m_databaseLabel->setText(chosen ? QStringLiteral("数据库：") + *m_databasePath : QString());
    m_directoryLabel->setVisible(chosen && m_mediaDirectory.has_value());
    m_directoryLabel->setText(m_mediaDirectory ? QStringLiteral("媒体目录：") + *m_mediaDirectory : QString());

    m_busyBox->setVisible(m_busy);
    // The fallback text appears while a file dialog is open, since choose() sets no status of its
    // own.
    m_statusLabel->setText(m_status.value_or(QStringLiteral("正在处理…")));

    m_errorLabel->setVisible(m_error.has_value());
    m_errorLabel->setText(m_error.value_or(QString()));

    m_resultCard->setVisible(m_result.has_value());
    if (m_result) {
        m_resultLabel->setText(QStringLiteral("本次已迁入 %1 个媒体").arg(m_result->imported));
        m_resultMessages->setText(m_result->messages.join(u'\n'));
        m_resultMessages->setVisible(!m_result->messages.isEmpty());
        m_resultHint->setVisible(!m_result->messages.isEmpty());
    }

    // The list model is reset only for a new preview; ticks and busy changes just repaint it.
    if (m_modelPreviewSerial != m_previewSerial) {
        // With no preview the model gets an empty one and shows no rows.
        m_model->setPreview(m_preview, m_selectedSet, m_busy);
        m_modelPreviewSerial = m_previewSerial;
        m_modelSelectionSerial = m_selectionSerial;
        m_modelBusy = m_busy;
        // A reset collapses all rows without emitting collapsed(), so the height must be fitted
        // here.
        fitListHeight();
    } else if (m_modelSelectionSerial != m_selectionSerial || m_modelBusy != m_busy) {
        m_model->setSelection(m_selectedSet, m_busy);
        m_modelSelectionSerial = m_selectionSerial;
        m_modelBusy = m_busy;
    }
    m_previewBox->setVisible(m_preview.has_value());
    // Everything below reads the preview; the hidden box keeps its old texts until the next one
    // arrives.
    if (!m_preview)
        return;
    const LegacyImportPreview& p = *m_preview;
    m_summary->setText(QStringLiteral("%1 个专辑 · 可迁入 %2 · 已迁入 %3 · 文件缺失或路径不明确 %4")
                           .arg(p.albums.size())
                           .arg(p.importable())
                           .arg(p.alreadyImported())
                           .arg(p.missing()));
    m_matchedLine->setText(QStringLiteral("已匹配 %1 条逐句记录，%2 条无法唯一匹配。展开媒体可查看具体记录。")
                               .arg(p.matchedRecords())
                               .arg(p.unmatchedRecords()));
    m_relocateHint->setVisible(p.missing() > 0);
    m_noMedia->setVisible(p.media.isEmpty());
    // Counts message rows too, so the list also appears when there are no media but some albums or
    // records couldn't be taken over.
    m_list->setVisible(m_model->rowCount() > 0);
    m_import->setText(m_selected.isEmpty() ? QStringLiteral("迁入专辑")
                                           : QStringLiteral("确认迁入所选 %1 个媒体").arg(m_selected.size()));
    // Albums alone are enough: with two albums and nothing ticked the button stays enabled and
    // offers to import just the albums.
    m_import->setEnabled(!m_busy && (!p.albums.isEmpty() || !m_selected.isEmpty()));
    m_back->setEnabled(!m_busy);
}
