#pragma once

#include <QDialog>
#include <QStringList>

class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace briefels {

struct AppState;

// Instellingen > Verlanglijstjes: every participant's wish list, one wish a
// line, and the text a message gets for a participant without one. The list
// shows the participants, the field the wishes of the one chosen. OK stores.
class WishListsDialog final : public QDialog {
    Q_OBJECT

public:
    explicit WishListsDialog(AppState& state, QWidget* parent = nullptr);

public slots:
    // Escape and the close box: asks first when something changed.
    void reject() override;

private:
    void createControls();
    void showParticipant(int row);
    bool changed() const;
    void btnOkClick();

    AppState& state_;
    QStringList texts_; // each participant's wishes as typed, in list order
    int shown_ = -1;    // the participant whose wishes the field holds

    QListWidget* lijstDeelnemers;
    QLabel* lblWensen;
    QPlainTextEdit* Wensen;
    QLineEdit* GeenWensen;
    QPushButton* btnOk;
    QPushButton* btnAnnuleren;
};

} // namespace briefels
