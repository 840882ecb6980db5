/*
 * A top-level window that shows the help page from the program's resources in a text browser. Each
 * "{map}" in the page is replaced by the files folder. Escape or Ctrl+W closes the window.
 */
#include "help_window.h"

#include <QAction>
#include <QFile>
#include <QKeySequence>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace briefels {

HelpWindow::HelpWindow(const std::string& filesFolder, QWidget* parent)
    : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("HelpWindow"));
    setWindowTitle(QStringLiteral("Help bij Briefels"));
    resize(680, 600);

    auto* browser = new QTextBrowser(this);
    browser->setObjectName(QStringLiteral("HelpText"));
    browser->setAccessibleName(QStringLiteral("Help bij Briefels"));
    QFile page(QStringLiteral(":/help/briefels_help.html"));
    // If the resource cannot be opened, the browser stays empty.
    if (page.open(QIODevice::ReadOnly)) {
        // Escaping keeps a "<" or "&" in the folder path from being read as HTML markup.
        const QString folder = QString::fromStdString(filesFolder).toHtmlEscaped();
        browser->setHtml(
            QString::fromUtf8(page.readAll()).replace(QStringLiteral("{map}"), folder));
    }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(browser);

    auto* close = new QAction(this);
    close->setShortcuts({QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)});
    connect(close, &QAction::triggered, this, &QWidget::close);
    addAction(close);
}

} // namespace briefels
