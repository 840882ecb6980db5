/*
 * Edits a working copy of the exclusion pairs. FormActivate copies state_.uitsluitingen into
 * paren_ and fills both name boxes. Adding and removing change only paren_, and showPairs redraws
 * the list from it. OK copies paren_ back into the state and stores it. Escape and the close box
 * compare paren_ with the state and ask before anything is lost. Handlers run through runGuarded,
 * so an error is reported and the dialog stays usable.
 */
#include "exclusions_dialog.h"

#include "app_state.h"
#include "confirm_box.h"
#include "control_label.h"
#include "error_report.h"
#include "pixel_font.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace briefels {

ExclusionsDialog::ExclusionsDialog(AppState& state, QWidget* parent)
    : QDialog(parent), state_(state) {
    setObjectName(QStringLiteral("ExclusionsDialog"));
    setWindowTitle(QStringLiteral("Uitsluitingen"));
    setFont(pixelFont("MS Sans Serif", 13));
    resize(560, 440);

    auto* uitleg = new QLabel(QStringLiteral("Deze deelnemers trekken elkaar niet, in geen "
                                             "van beide richtingen."),
                              this);

    lijstParen = new QTreeWidget(this);
    lijstParen->setObjectName(QStringLiteral("lijstParen"));
    lijstParen->setAccessibleName(QStringLiteral("Paren"));
    lijstParen->setRootIsDecorated(false);
    lijstParen->setColumnCount(2);
    lijstParen->setHeaderLabels({QStringLiteral("Naam"), QStringLiteral("Partner")});
    lijstParen->header()->setSectionResizeMode(QHeaderView::Stretch);

    cbNaam = new QComboBox(this);
    cbNaam->setObjectName(QStringLiteral("cbNaam"));
    cbPartner = new QComboBox(this);
    cbPartner->setObjectName(QStringLiteral("cbPartner"));
    btnToevoegen = new QPushButton(QStringLiteral("&Toevoegen"), this);
    btnToevoegen->setObjectName(QStringLiteral("btnToevoegen"));
    btnVerwijderen = new QPushButton(QStringLiteral("&Verwijderen"), this);
    btnVerwijderen->setObjectName(QStringLiteral("btnVerwijderen"));
    btnOk = new QPushButton(QStringLiteral("&OK"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnAnnuleren = new QPushButton(QStringLiteral("&Annuleren"), this);
    btnAnnuleren->setObjectName(QStringLiteral("btnAnnuleren"));

    auto* keuze = new QGridLayout;
    auto* naamLabel = new QLabel(QStringLiteral("&Naam"), this);
    labelControl(*naamLabel, *cbNaam);
    auto* partnerLabel = new QLabel(QStringLiteral("&Partner"), this);
    labelControl(*partnerLabel, *cbPartner);
    keuze->addWidget(naamLabel, 0, 0);
    keuze->addWidget(partnerLabel, 0, 1);
    keuze->addWidget(cbNaam, 1, 0);
    keuze->addWidget(cbPartner, 1, 1);
    keuze->addWidget(btnToevoegen, 1, 2);
    auto* knoppen = new QHBoxLayout;
    knoppen->addWidget(btnVerwijderen);
    knoppen->addStretch();
    knoppen->addWidget(btnOk);
    knoppen->addWidget(btnAnnuleren);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(uitleg);
    layout->addWidget(lijstParen);
    layout->addLayout(keuze);
    layout->addLayout(knoppen);

    // Each click runs through runGuarded, so an error leaves the dialog open with the list as far
    // as it got.
    connect(btnToevoegen, &QPushButton::clicked, this,
            [this] { runGuarded([this] { btnToevoegenClick(); }); });
    connect(btnVerwijderen, &QPushButton::clicked, this,
            [this] { runGuarded([this] { btnVerwijderenClick(); }); });
    // storeAndClose guards itself, so it is connected directly.
    connect(btnOk, &QPushButton::clicked, this, &ExclusionsDialog::storeAndClose);
    // Leaves without a question: the button says what it does.
    connect(btnAnnuleren, &QPushButton::clicked, this, [this] { QDialog::reject(); });
}

// As in the participants editor, OK ends the dialog also when storing failed.
void ExclusionsDialog::storeAndClose() {
    // btnOkClick assigns the pairs to the state before storing them. If storing throws, the error
    // is shown and the state still holds the edited pairs.
    runGuarded([this] { btnOkClick(); });
    accept();
}

// Escape and the close box: changed pairs are not lost without a question.
void ExclusionsDialog::reject() {
    // "Ja" stores and closes through storeAndClose. "Nee" calls QDialog::reject directly, so this
    // override does not ask a second time.
    closeAskingToSave(
        this, paren_ != state_.uitsluitingen, [this] { storeAndClose(); },
        [this] { QDialog::reject(); });
}

void ExclusionsDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored. Reloading only on the program's own show keeps the edits from being thrown away.
    if (!event->spontaneous()) {
        runGuarded([this] { FormActivate(); });
    }
}

void ExclusionsDialog::FormActivate() {
    paren_ = state_.uitsluitingen;
    QStringList names;
    for (const std::string& naam : participantNames(state_.deelnemerLijst)) {
        names.push_back(QString::fromStdString(naam));
    }
    for (QComboBox* box : {cbNaam, cbPartner}) {
        box->clear();
        box->addItems(names);
    }
    // With two or more names, the partner starts on the second name, so the first choice is not a
    // person paired with themself. With fewer names, adding is disabled.
    cbPartner->setCurrentIndex(names.size() > 1 ? 1 : 0);
    btnToevoegen->setEnabled(names.size() > 1);
    showPairs();
}

void ExclusionsDialog::btnToevoegenClick() {
    // The pair goes to addExclusion. The list is then redrawn and its last row selected.
    addExclusion(paren_,
                 {cbNaam->currentText().toStdString(), cbPartner->currentText().toStdString()});
    showPairs();
    lijstParen->setCurrentItem(lijstParen->topLevelItem(lijstParen->topLevelItemCount() - 1));
}

void ExclusionsDialog::btnVerwijderenClick() {
    // The index is -1 when no row is selected, and nothing is removed.
    const int row = lijstParen->indexOfTopLevelItem(lijstParen->currentItem());
    if (row < 0) {
        return;
    }
    paren_.erase(paren_.begin() + row);
    showPairs();
    // The selection stays on the same row, or moves up when the last row was removed. For example,
    // removing row 2 of 3 selects the row that was 3. An emptied list asks for row -1 and selects
    // nothing.
    lijstParen->setCurrentItem(
        lijstParen->topLevelItem(std::min(row, lijstParen->topLevelItemCount() - 1)));
}

void ExclusionsDialog::btnOkClick() {
    state_.uitsluitingen = paren_;
    storeExclusions(state_);
}

void ExclusionsDialog::showPairs() {
    lijstParen->clear();
    for (const UITSLUITING& paar : paren_) {
        auto* item =
            new QTreeWidgetItem(lijstParen, {shownName(paar.naam), shownName(paar.partner)});
        // A pair counts in the draw only when both names are participants. Otherwise both columns
        // are greyed and the tool tip says so.
        if (!isParticipantName(state_.deelnemerLijst, paar.naam) ||
            !isParticipantName(state_.deelnemerLijst, paar.partner)) {
            item->setToolTip(0, QStringLiteral("Telt niet mee bij het trekken"));
            item->setForeground(0, palette().brush(QPalette::Disabled, QPalette::Text));
            item->setForeground(1, palette().brush(QPalette::Disabled, QPalette::Text));
        }
    }
    // Remove has nothing to act on in an empty list.
    btnVerwijderen->setEnabled(!paren_.empty());
}

QString ExclusionsDialog::shownName(const std::string& naam) const {
    QString shown = QString::fromStdString(naam);
    // A name that is not a participant is marked in the list, but the pair itself is kept.
    if (!isParticipantName(state_.deelnemerLijst, naam)) {
        shown += QStringLiteral(" (geen deelnemer)");
    }
    return shown;
}

} // namespace briefels
