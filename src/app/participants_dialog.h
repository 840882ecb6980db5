#pragma once

#include "mail/mail_message.h"
#include "mailing/participants_test_mailing.h"
#include "wish_list.h"

#include <functional>
#include <string>
#include <utility>

#include <QDialog>

class QLabel;
class QPushButton;
class QStatusBar;
class QTableWidgetItem;

namespace briefels {

struct AppState;
class ParticipantsGrid;
class ProgressLabel;

// One grid row put aside by Shift+Delete, for Shift+Insert to put back.
struct LINEBUFFER {
    std::string naam;
    std::string email;
    Verlanglijstje wensen; // goes and comes back with the row
};

// The participants editor. Rows 1 to rijAantal of the grid hold the
// participants, the row below them is the entry row for a new one; the rows
// further down can't be reached. Edits go to werkLijst; only OK replaces the
// participant list and stores it. Test mails every participant in the grid;
// Importeren… adds the participants of an address file.
class TForm3 final : public QDialog, private ParticipantsTestView {
    Q_OBJECT

public:
    // Asks for the address file to import; the empty text when none was chosen.
    using FileChooser = std::function<std::string()>;

    explicit TForm3(AppState& state, QWidget* parent = nullptr);

    void setImportFileChooser(FileChooser chooser) { chooseImportFile_ = std::move(chooser); }

    int participantRows() const { return rijAantal; }
    const std::string& cellBuffer() const { return celBuffer; }
    const LINEBUFFER& savedRow() const { return bewaardeRij; }

    // Escape and the close box; with changes, they ask first.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void FormActivate();
    bool Grid1SelectCell(int ACol, int ARow);
    void Grid1KeyDown(int& Key, Qt::KeyboardModifiers Shift);
    void Grid1KeyPress(char& Key);
    void Grid1Enter();
    void Grid1Exit();
    void btnOkClick();
    void btnTestClick();
    void btnImportClick();
    void storeAndClose();
    bool hasChanges() const;

    // A button that acted while the grid kept the keyboard focus has not seen
    // the focus-out rebuild of werkLijst; this runs it. Every button handler
    // that reads werkLijst calls it first.
    void rebuildIfGridFocused();

    // Shows werkLijst in the grid, with the entry row below it.
    void fillGrid();

    void copyCell(int col, int row);
    std::string textToPaste() const;
    bool insertSavedRow();
    bool deleteRow();

    void createRowButtons();
    void showRowButtons();
    void showParticipantCount();
    void explainMove(bool allowed);
    void markAddress(QTableWidgetItem* item);
    bool confirmDoubtfulAddresses();

    bool filled(int col, int row) const;
    void takeInEntryRow();
    // Whether the entry row may become a participant row: the list is not at maxDeelnemers.
    bool roomForAnother() const;
    // Says in the status bar that the list is full.
    void refuseFullList();
    void copyRow(int from, int to);
    Verlanglijstje wensen(int row) const;
    void setWensen(int row, const Verlanglijstje& wensen);
    void setStatusText(const std::string& text) override;
    void setTestButtonsEnabled(bool enabled) override;
    void setProgressText(const std::string& text) override;
    bool stopRequested() const override { return stopRequested_; }

    AppState& state_;
    FileChooser chooseImportFile_;

    ParticipantsGrid* Grid1;
    QPushButton* btnTest;
    QPushButton* btnOk;
    QPushButton* btnStoppen; // shown during the test mailing
    bool stopRequested_ = false;
    QPushButton* btnImport;
    QStatusBar* StatusBar1;
    QPushButton* btnRijInvoegen;
    QPushButton* btnRijVerwijderen;
    QLabel* participantCount;
    QString moveRefusal; // the status bar's text while it explains a refused move
    ProgressLabel* progressLabel_;
    MailMessage Bericht;

    std::string celBuffer;
    bool celBufferCurrent = false; // filled since the system clipboard last changed
    int rijAantal = 0;
    LINEBUFFER bewaardeRij;
};

} // namespace briefels
