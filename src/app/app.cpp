/*
 * Fills the host's window with an AppRoot and gives its navigator a first page, a brand label
 * above a busy bar, after fixing the numeric locale.
 */
#include "app.h"

#include "widgets/app_root.h"
#include "widgets/navigator.h"

#include <QLabel>
#include <QMainWindow>
#include <QProgressBar>
#include <QVBoxLayout>

#include <clocale>

namespace {

QWidget* makeStartupPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("startup-page"));
    auto* layout = new QVBoxLayout(page);
    // This stretch and the one at the end share the spare height, which keeps the label and bar
    // centred.
    layout->addStretch();
    auto* brand = new QLabel(QStringLiteral("Veldmark"), page);
    brand->setObjectName(QStringLiteral("startup-brand"));
    brand->setAlignment(Qt::AlignCenter);
    QFont f = brand->font();
    f.setPointSize(28);
    f.setBold(true);
    brand->setFont(f);
    layout->addWidget(brand);
    auto* progress = new QProgressBar(page);
    // An equal minimum and maximum of 0 makes Qt show a moving busy indicator instead of a
    // percentage.
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    progress->setMaximumWidth(220);
    layout->addWidget(progress, 0, Qt::AlignHCenter);
    layout->addStretch();
    return page;
}

} // namespace

bool startApplication(QMainWindow* window)
{
    // libmpv parses numbers with the C locale; Qt sets the user's locale when it starts.
    std::setlocale(LC_NUMERIC, "C");
    auto* root = new AppRoot(window);
    window->setCentralWidget(root);
    root->navigator()->setRoot(makeStartupPage());
    return true;
}
