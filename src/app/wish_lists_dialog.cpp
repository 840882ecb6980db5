/*
 * Edits every participant's wish list and the text used for a participant without one. The
 * constructor copies each participant's wishes into texts_ as text, one entry per list row.
 * Choosing another row makes showParticipant put the field's text back into texts_ before loading
 * the new row. changed() and btnOkClick() parse these texts with wensenUit and compare them with,
 * or write them into, state_.deelnemerLijst by the same index. OK stores and accepts; closing
 * without OK goes through reject().
 */
#include "wish_lists_dialog.h"

#include "app_state.h"
#include "confirm_box.h"
#include "error_report.h"
#include "files/settings.h"
#include "wish_list.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace briefels {

WishListsDialog::WishListsDialog(AppState& state, QWidget* parent)
    : QDialog(parent), state_(state) {
    setObjectName(QStringLiteral("WishListsDialog"));
    setWindowTitle(QStringLiteral("Verlanglijstjes"));
    resize(720, 480); // fits a screen of 1024 × 600 with its frame
    createControls();

    // texts_ is filled in the same order as the list rows and deelnemerLijst, so a row number is
    // also the index into both.
    for (const DEELNEMER& deelnemer : state_.deelnemerLijst) {
        lijstDeelnemers->addItem(QString::fromStdString(deelnemer.naam));
        texts_.append(QString::fromStdString(wensenTekst(deelnemer.wensen)));
    }
    GeenWensen->setText(QString::fromStdString(state_.settings.bericht.geenWensen));
    // With no participants the field stays disabled and shown_ stays -1, so OK then only writes
    // the text for participants without a list.
    Wensen->setEnabled(!texts_.isEmpty());
    if (texts_.isEmpty()) {
        lblWensen->setText(
            QStringLiteral("Er zijn nog geen deelnemers (Instellingen > Deelnemers)."));
    } else {
        // Going from no current row to row 0 emits currentRowChanged, and showParticipant(0) fills
        // the field and its label.
        lijstDeelnemers->setCurrentRow(0);
    }
}

void WishListsDialog::createControls() {
    lijstDeelnemers = new QListWidget(this);
    lijstDeelnemers->setObjectName(QStringLiteral("lijstDeelnemers"));
    lijstDeelnemers->setAccessibleName(QStringLiteral("Deelnemers"));
    connect(lijstDeelnemers, &QListWidget::currentRowChanged, this,
            [this](int row) { showParticipant(row); });

    Wensen = new QPlainTextEdit(this);
    Wensen->setObjectName(QStringLiteral("Wensen"));
    Wensen->setTabChangesFocus(true);
    lblWensen = new QLabel(this);
    lblWensen->setObjectName(QStringLiteral("lblWensen"));
    lblWensen->setBuddy(Wensen);

    GeenWensen = new QLineEdit(this);
    GeenWensen->setObjectName(QStringLiteral("GeenWensen"));
    GeenWensen->setAccessibleName(QStringLiteral("Zonder verlanglijstje"));
    const QString geenHint = QStringLiteral("Wat {wensen} wordt voor wie niets opgaf");
    GeenWensen->setToolTip(geenHint);
    GeenWensen->setAccessibleDescription(geenHint);
    auto* lblDeelnemers = new QLabel(QStringLiteral("&Deelnemers:"), this);
    lblDeelnemers->setBuddy(lijstDeelnemers);
    auto* lblGeen = new QLabel(QStringLiteral("&Zonder verlanglijstje:"), this);
    lblGeen->setBuddy(GeenWensen);

    btnOk = new QPushButton(QStringLiteral("&OK"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setAccessibleName(QStringLiteral("OK"));
    btnOk->setAutoDefault(false); // Enter belongs to the wishes
    btnAnnuleren = new QPushButton(QStringLiteral("&Annuleren"), this);
    btnAnnuleren->setObjectName(QStringLiteral("btnAnnuleren"));
    btnAnnuleren->setAccessibleName(QStringLiteral("Annuleren"));
    btnAnnuleren->setAutoDefault(false);
    connect(btnOk, &QPushButton::clicked, this, [this] { runGuarded([this] { btnOkClick(); }); });
    connect(btnAnnuleren, &QPushButton::clicked, this, &WishListsDialog::reject);

    auto* grid = new QGridLayout;
    grid->addWidget(lblDeelnemers, 0, 0);
    grid->addWidget(lijstDeelnemers, 1, 0);
    grid->addWidget(lblWensen, 0, 1);
    grid->addWidget(Wensen, 1, 1);
    grid->setColumnStretch(0, 2);
    grid->setColumnStretch(1, 3);
    auto* geen = new QHBoxLayout;
    geen->addWidget(lblGeen);
    geen->addWidget(GeenWensen, 1);
    auto* knoppen = new QHBoxLayout;
    knoppen->addStretch();
    knoppen->addWidget(btnOk);
    knoppen->addWidget(btnAnnuleren);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid, 1);
    layout->addLayout(geen);
    layout->addLayout(knoppen);
}

void WishListsDialog::showParticipant(int row) {
    // The field still holds the previous participant's edits; without this step they would be lost
    // on switching. When row equals shown_, as from btnOkClick, the text is stored and then loaded
    // again unchanged.
    if (shown_ >= 0) {
        texts_[shown_] = Wensen->toPlainText();
    }
    shown_ = row;
    if (row < 0) {
        return;
    }
    const QString naam = lijstDeelnemers->item(row)->text();
    // Doubling '&' keeps a name like "Jan & Piet" as "Jan && Piet", so it shows literally instead
    // of making P the shortcut; the '&' before "Wensen" makes W the shortcut for the field.
    lblWensen->setText(QStringLiteral("&Wensen van ") +
                       QString(naam).replace(u'&', QStringLiteral("&&")) +
                       QStringLiteral(", één per regel:"));
    Wensen->setAccessibleName(QStringLiteral("Wensen van ") + naam);
    Wensen->setPlainText(texts_[row]);
}

bool WishListsDialog::changed() const {
    for (qsizetype i = 0; i < texts_.size(); ++i) {
        // For the row on show, texts_ may be stale, so the field's current text is used.
        const QString& text = i == shown_ ? Wensen->toPlainText() : texts_[i];
        // Both sides are compared after parsing, so typed differences that wensenUit turns into
        // the same list do not count as a change.
        if (wensenUit(text.toStdString()) != state_.deelnemerLijst.at(std::size_t(i)).wensen) {
            return true;
        }
    }
    return GeenWensen->text().toStdString() != state_.settings.bericht.geenWensen;
}

void WishListsDialog::btnOkClick() {
    showParticipant(shown_); // the field's text into texts_
    for (qsizetype i = 0; i < texts_.size(); ++i) {
        // texts_ is up to date here because of the showParticipant call above, and the state is
        // set before storeWishLists is called.
        state_.deelnemerLijst.at(std::size_t(i)).wensen = wensenUit(texts_[i].toStdString());
    }
    state_.settings.bericht.geenWensen = GeenWensen->text().toStdString();
    storeWishLists(state_);
    accept();
}

void WishListsDialog::reject() {
    // closeAskingToSave is given whether anything changed, OK's save path and the plain close, and
    // decides which of the two runs.
    closeAskingToSave(
        this, changed(), [this] { runGuarded([this] { btnOkClick(); }); },
        [this] { QDialog::reject(); });
}

} // namespace briefels
