#pragma once

#include "draw/exclusions.h"

#include <QDialog>

class QComboBox;
class QPushButton;
class QTreeWidget;

namespace briefels {

struct AppState;

// The couples who must not draw each other. Each pair is chosen from the
// participants' names; a stored pair naming someone who is no longer a
// participant stays in the list, marked as such. OK stores, Cancel discards.
class ExclusionsDialog final : public QDialog {
    Q_OBJECT

public:
    explicit ExclusionsDialog(AppState& state, QWidget* parent = nullptr);

    // Escape and the close box; with changed pairs, they ask first.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormActivate();
    void btnToevoegenClick();
    void btnVerwijderenClick();
    void btnOkClick();
    void storeAndClose();
    void showPairs();
    QString shownName(const std::string& naam) const;

    AppState& state_;
    UitsluitingLijst paren_; // the pairs as edited, stored only by OK

    QTreeWidget* lijstParen;
    QComboBox* cbNaam;
    QComboBox* cbPartner;
    QPushButton* btnToevoegen;
    QPushButton* btnVerwijderen;
    QPushButton* btnOk;
    QPushButton* btnAnnuleren;
};

} // namespace briefels
