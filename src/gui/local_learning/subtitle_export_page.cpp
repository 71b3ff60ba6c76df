/*
 * Turns an item's subtitles into SRT text by the chosen kind and offset setting, previews it, and
 * saves or copies it. The two controls write m_kind and m_applyOffset and call render(); the
 * counts, preview, saved file and clipboard all go through currentExport(), so they follow the
 * same choice. Saving is a coroutine that marks the page busy, asks for a path, writes on a worker
 * and reports through m_message, which render() shows.
 */
#include "gui/local_learning/subtitle_export_page.h"

#include "core/base/atomic_file.h"
#include "core/base/errors.h"
#include "core/base/task.h"
#include "core/base/worker.h"
#include "core/platform/platform_services.h"
#include "gui/ui/centered_column.h"
#include "gui/ui/icons.h"
#include "gui/ui/page_top_bar.h"
#include "gui/ui/plain_label.h"
#include "gui/ui/service_scope.h"
#include "gui/ui/theme.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr int previewLength = 3000;

QString failureText()
{
    return u"导出未完成，请重新选择可写入的位置。也可复制字幕文本后保存为 .srt 文件。"_s;
}

} // namespace

LocalSubtitleExportPage::LocalSubtitleExportPage(LocalMediaItem item, QWidget* parent)
    : QWidget(parent), m_item(std::move(item))
{
    setObjectName(u"local-subtitle-export-page"_s);
    setProperty("surface", u"page"_s);
    // A QWidget subclass paints a style sheet background only with this attribute set.
    setAttribute(Qt::WA_StyledBackground);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* topBar = new PageTopBar(u"导出字幕"_s, true, this);
    topBar->setProperty("surface", u"top-bar"_s);
    topBar->setAttribute(Qt::WA_StyledBackground);
    outer->addWidget(topBar);

    auto* scroll = new CenteredColumn(900, false, this);
    scroll->setObjectName(u"subtitle-export-scroll"_s);
    outer->addWidget(scroll, 1);
    QWidget* column = scroll->column();
    QVBoxLayout* body = scroll->columnLayout();
    body->setSpacing(12);

    body->addWidget(plainLabel(m_item.title(), column,
                               {.role = u"headline"_s, .objectName = u"subtitle-export-title"_s, .wrap = true}));
    body->addWidget(plainLabel(u"导出当前微调后的字幕。原字幕文件保持不变，请另存为新文件。"_s, column,
                               {.role = u"body"_s, .wrap = true}));

    auto* kindRow = new QHBoxLayout;
    kindRow->setSpacing(12);
    kindRow->addWidget(plainLabel(u"导出内容"_s, column, {.role = u"body"_s}));
    m_kindMenu = new QComboBox(column);
    m_kindMenu->setObjectName(u"subtitle-export-kind"_s);
    // The kind travels as item data, so the handler doesn't depend on the order of the entries.
    // The first entry has to match the initial m_kind, because filling the menu selects it without
    // the handler being connected yet.
    for (auto k : {LocalSubtitleExportKind::original, LocalSubtitleExportKind::translation,
                   LocalSubtitleExportKind::bilingual})
        m_kindMenu->addItem(localSubtitleExportKindLabel(k), QVariant::fromValue(int(k)));
    kindRow->addWidget(m_kindMenu);
    kindRow->addStretch();
    body->addLayout(kindRow);

    auto* offsetBox = new QVBoxLayout;
    offsetBox->setSpacing(2);
    m_offsetSwitch = new QCheckBox(u"应用整体字幕时间偏移"_s, column);
    m_offsetSwitch->setObjectName(u"subtitle-export-offset"_s);
    m_offsetSwitch->setChecked(m_applyOffset);
    offsetBox->addWidget(m_offsetSwitch);
    offsetBox->addWidget(plainLabel(offsetSecondsText(m_item.subtitleOffsetMs()) + u" 秒"_s, column,
                                    {.role = u"secondary"_s, .objectName = u"subtitle-export-offset-value"_s}));
    body->addLayout(offsetBox);

    m_count = plainLabel({}, column, {.role = u"body"_s, .objectName = u"subtitle-export-count"_s, .wrap = true});
    body->addWidget(m_count);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    m_save = new QPushButton(column);
    m_save->setObjectName(u"subtitle-export-save"_s);
    m_save->setProperty("variant", u"filled"_s);
    m_save->setIcon(icons::icon(u"save"_s, KorrinTheme::current().buttonText, 18));
    m_copy = new QPushButton(u"复制字幕文本"_s, column);
    m_copy->setObjectName(u"subtitle-export-copy"_s);
    m_copy->setProperty("variant", u"outlined"_s);
    m_copy->setIcon(icons::icon(u"content_copy"_s, KorrinTheme::current().onSurface, 18));
    for (QPushButton* b : {m_save, m_copy}) {
        b->setCursor(Qt::PointingHandCursor);
        actions->addWidget(b);
    }
    actions->addStretch();
    body->addLayout(actions);

    m_messageLabel = plainLabel({}, column, {.role = u"secondary"_s, .objectName = u"subtitle-export-message"_s, .wrap = true});
    body->addWidget(m_messageLabel);

    body->addWidget(plainLabel(u"预览（前 3000 字）"_s, column, {.role = u"subtitle"_s}));
    m_preview = plainLabel({}, column, {.role = u"body"_s, .objectName = u"subtitle-export-preview"_s, .wrap = true});
    m_preview->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_preview->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    body->addWidget(m_preview);
    body->addStretch();

    // Connected only after the menu is filled and all widgets exist: adding the first entry moves
    // the index from -1 to 0, and render() would then use labels and buttons not yet created.
    connect(m_kindMenu, &QComboBox::currentIndexChanged, this, [this](int index) {
        m_kind = LocalSubtitleExportKind(m_kindMenu->itemData(index).toInt());
        render();
    });
    connect(m_offsetSwitch, &QCheckBox::toggled, this, [this](bool on) {
        m_applyOffset = on;
        render();
    });
    connect(m_save, &QPushButton::clicked, this, [this] { startTask(this, save()); });
    connect(m_copy, &QPushButton::clicked, this, &LocalSubtitleExportPage::copy);

    render();
}

// Splits the offset into whole seconds and a three-digit fraction, then drops trailing zeros but
// keeps one digit. -1250 gives 1 and "250", so "-1.25"; 2000 gives "2.0"; 50 gives "050", so
// "0.05". Without the padding to three digits, 50 ms would read as half a second.
QString LocalSubtitleExportPage::offsetSecondsText(qint64 offsetMs)
{
    // Negated as an unsigned number, because the lowest qint64 has no positive counterpart and
    // negating it as signed would overflow.
    const quint64 magnitude = offsetMs < 0 ? quint64(0) - quint64(offsetMs) : quint64(offsetMs);
    QString fraction = u"%1"_s.arg(magnitude % 1000, 3, 10, QLatin1Char('0'));
    while (fraction.size() > 1 && fraction.endsWith(u'0'))
        fraction.chop(1);
    return (offsetMs < 0 ? u"-"_s : QString()) + QString::number(magnitude / 1000) + u'.' + fraction;
}

LocalSubtitleExport LocalSubtitleExportPage::currentExport() const
{
    return exportLocalSubtitles(m_item, m_applyOffset, m_kind);
}

// Recomputes the export and brings every changeable widget in line with it, so it must run after
// each change to m_kind, m_applyOffset, m_busy or m_message. Copying stays possible during a save,
// since it only reads; the kind and offset are locked then. With no cue to write, both buttons are
// disabled.
void LocalSubtitleExportPage::render()
{
    const LocalSubtitleExport out = currentExport();
    m_kindMenu->setEnabled(!m_busy);
    m_offsetSwitch->setEnabled(!m_busy);

    QString count = u"可导出 %1 条"_s.arg(out.written);
    if (out.skipped >= 1)
        count += u"，跳过 %1 条（缺少译文或偏移后超出时间范围）"_s.arg(out.skipped);
    m_count->setText(count);

    m_save->setText(m_busy ? u"正在导出…"_s : u"另存为 SRT"_s);
    m_save->setEnabled(!m_busy && out.written > 0);
    m_copy->setEnabled(out.written > 0);

    m_messageLabel->setVisible(m_message.has_value());
    m_messageLabel->setText(m_message.value_or(QString()));

    // Only the preview is cut: 3000 characters show whole, 3001 show the first 3000 and an
    // ellipsis. Saving and copying take the full text.
    m_preview->setText(out.text.size() > previewLength ? out.text.left(previewLength) + u"…"_s : out.text);
}

QCoro::Task<void> LocalSubtitleExportPage::save()
{
    if (m_busy)
        co_return;
    // The page can be destroyed while the dialog is open or the file is being written. After the
    // co_await, members may be touched only once this pointer has been checked.
    QPointer<LocalSubtitleExportPage> self(this);
    m_busy = true;
    m_message.reset();
    render();
    // Taken before the dialog opens, so the reported number of cues belongs to the text that was
    // written.
    const LocalSubtitleExport out = currentExport();
    try {
        auto saving = saveFile(localSubtitleExportFileName(m_item.title(), m_kind), out.text);
        const bool written = co_await std::move(saving);
        // A cancelled dialog gives false and leaves the message as it is; the one from an earlier
        // attempt was already cleared above.
        if (self && written)
            m_message = u"已导出 %1 条字幕"_s.arg(out.written);
    } catch (const std::exception&) {
        if (self)
            m_message = failureText();
    }
    if (!self)
        co_return;
    // Reached after a written file, a cancelled dialog and a caught exception alike; otherwise the
    // controls would stay locked.
    m_busy = false;
    render();
}

QCoro::Task<bool> LocalSubtitleExportPage::saveFile(QString suggestedName, QString text)
{
    FileDialogs* dialogs = ServiceScope::fileDialogs(this);
    // A missing dialog service throws instead of returning false, because false means that the
    // learner cancelled.
    if (!dialogs)
        throw StateError(u"无法打开文件选择窗口"_s);
    std::vector<FileTypeGroup> groups{{u"SRT 字幕"_s, {u"srt"_s}}};
    auto asking = dialogs->saveFile(u"导出字幕"_s, suggestedName, std::move(groups));
    const std::optional<QString> path = co_await std::move(asking);
    // From the first suspension on, this coroutine uses only its parameters and locals, never a
    // member, so it can finish even when the page is gone.
    if (!path)
        co_return false;
    // Replaced whole: an interrupted write must not leave half a file where an old one stood.
    auto writing = worker::run([target = *path, bytes = text.toUtf8()] { atomic_file::writeExport(target, bytes); });
    co_await std::move(writing);
    co_return true;
}

// A copy made during a save sets its own message, which the save then replaces when it succeeds or
// fails; after a cancelled dialog the copy's message stays.
void LocalSubtitleExportPage::copy()
{
    const LocalSubtitleExport out = currentExport();
    QGuiApplication::clipboard()->setText(out.text);
    m_message = u"字幕文本已复制"_s;
    render();
}
