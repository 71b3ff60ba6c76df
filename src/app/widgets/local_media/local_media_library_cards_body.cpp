#include "widgets/local_media/local_media_library_cards_body.h"

#include "pages/local_media_library_page.h"
#include "widgets/local_media/local_media_library_models.h"
#include "widgets/local_media/local_media_selection_bar.h"

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QVBoxLayout>

LocalMediaLibraryCardsBody::LocalMediaLibraryCardsBody(LocalMediaLibraryPage& page, QWidget* parent)
    : LocalMediaLibraryBody(page, parent)
{
    setObjectName(QStringLiteral("library-cards-body"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 12, 24, 12);
    column->setSpacing(10);
    m_selectionBar = new LocalMediaSelectionBar(page, this);
    column->addWidget(m_selectionBar);
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("library-search"));
    m_search->setPlaceholderText(QStringLiteral("搜索媒体或专辑"));
    connect(m_search, &QLineEdit::textEdited, this, [this](const QString& text) { this->page().setSearch(text); });
    column->addWidget(m_search);
    m_message = new QLabel(this);
    m_message->setTextFormat(Qt::PlainText);
    m_message->setAlignment(Qt::AlignCenter);
    column->addWidget(m_message);
    m_list = new QListView(this);
    m_list->setObjectName(QStringLiteral("local-library-cards"));
    m_model = new LocalLibraryMediaModel(this);
    m_list->setModel(m_model);
    m_list->setUniformItemSizes(true);
    connect(m_list, &QListView::activated, this, [this](const QModelIndex& index) {
        this->page().activateMedia(index.data(library_roles::IdRole).toString());
    });
    column->addWidget(m_list, 1);
}

void LocalMediaLibraryCardsBody::render()
{
    const auto& state = page().state();
    const auto& view = page().view();
    m_selectionBar->setVisible(state.selecting);
    if (state.selecting)
        m_selectionBar->render(view.visibleMedia);
    if (m_search->text() != state.search)
        m_search->setText(state.search);
    m_model->setContent(state.data, view.visibleMedia, &state, page().nowMs());
    const bool empty = !state.loading && view.visibleMedia.isEmpty();
    m_message->setVisible(empty || state.error);
    m_message->setText(state.error ? *state.error
                       : state.data->items().isEmpty() ? QStringLiteral("还没有本地媒体")
                                                       : QStringLiteral("没有符合条件的媒体"));
}
