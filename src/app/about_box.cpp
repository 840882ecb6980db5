/*
 * Builds a fixed-size information dialog. A raised panel holds the program icon and a column of
 * labels at fixed pixel positions, and an OK button below the panel accepts the dialog. addLabel
 * gives each label its object name and the Arial font, and sizes it to its text. The comments and
 * files folder labels are then resized to the panel's inner width. The dialog is centred on the
 * screen only after all of this is placed.
 */
#include "about_box.h"

#include "program_icon.h"
#include "window_placement.h"

#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

namespace briefels {

namespace {

// The label is a child of the panel, so the panel deletes it. adjustSize fits the label to its
// text in the font just set, so a caller that needs a fixed box resizes it afterwards.
QLabel* addLabel(QWidget* panel, const QString& name, const QString& text, QPoint place) {
    auto* label = new QLabel(text, panel);
    label->setObjectName(name);
    label->setFont(QFont(QStringLiteral("Arial")));
    label->move(place);
    label->adjustSize();
    return label;
}

} // namespace

TAboutBox::TAboutBox(const std::string& filesFolder, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("Info Briefels"));
    setFixedSize(367, 262);

    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setGeometry(10, 10, 346, 198);
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setLineWidth(2);

    auto* icon = new QLabel(panel);
    icon->setObjectName(QStringLiteral("ProgramIcon"));
    icon->setGeometry(10, 10, 80, 77);
    icon->setScaledContents(true);
    // The 128-pixel pixmap is scaled down into the 80 by 77 label by setScaledContents.
    icon->setPixmap(programIcon().pixmap(128));

    addLabel(panel, QStringLiteral("ProductName"), QStringLiteral("Briefels"), {108, 20});
    addLabel(panel, QStringLiteral("Version"), QStringLiteral("versie " BRIEFELS_VERSION),
             {108, 49});
    addLabel(panel, QStringLiteral("Copyright"), QStringLiteral("Copyright © 2026 Briefels"),
             {106, 82});
    QLabel* comments = addLabel(
        panel, QStringLiteral("Comments"),
        QStringLiteral("Briefels mag vrij worden gebruikt en doorgegeven, zonder enige "
                       "garantie. Vragen en opmerkingen zijn welkom op briefels@example.org."),
        {10, 112});
    // Without this resize and the word wrap, the long text would stay one line as wide as
    // adjustSize made it.
    comments->resize(326, 52);
    comments->setWordWrap(true);
    comments->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    // A long path is shortened in the middle; the tool tip holds all of it.
    const QString folder = QString::fromStdString(filesFolder);
    const QString caption = QStringLiteral("Bestanden: ");
    // The label starts empty: its font metrics must be known before the elided text can be made.
    QLabel* folderLabel = addLabel(panel, QStringLiteral("FilesFolder"), {}, {10, 168});
    folderLabel->resize(326, 20);
    // The pixels left for the folder after the caption. For example, if the caption takes 70 of
    // the 326 pixels, the path is elided in the middle to fit 256.
    const int room = folderLabel->width() - folderLabel->fontMetrics().horizontalAdvance(caption);
    folderLabel->setText(caption +
                         folderLabel->fontMetrics().elidedText(folder, Qt::ElideMiddle, room));
    folderLabel->setToolTip(folder);

    auto* okButton = new QPushButton(QStringLiteral("&OK"), this);
    okButton->setObjectName(QStringLiteral("OKButton"));
    okButton->setGeometry(137, 222, 92, 30);
    okButton->setDefault(true);
    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);

    centreOnScreen(*this);
}

} // namespace briefels
