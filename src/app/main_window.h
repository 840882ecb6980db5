#pragma once

#include "files/settings.h"
#include "mail/mail_message.h"
#include "mailing/undelivered_lot.h"
#include "main_view.h"

#include <cstddef>
#include <vector>

#include <QElapsedTimer>
#include <QMainWindow>
#include <QPointer>

class QAction;
class QPushButton;
class QStatusBar;
class QTreeWidget;

namespace briefels {

struct AppState;
class ExclusionsDialog;
class HelpWindow;
class ListHint;
class ProgressLabel;
class TAboutBox;
class TForm2;
class TForm3;
class TForm4;
class TForm5;

// The dialogs the main window opens. They are created after it, so it gets
// them once they all exist.
struct MainWindowDialogs {
    TForm2* smtpSettings = nullptr;
    TForm3* participants = nullptr;
    TForm4* settingsReminder = nullptr;
    TForm5* participantsReminder = nullptr;
    TAboutBox* about = nullptr;
    ExclusionsDialog* exclusions = nullptr;
};

// The main window: the participants, the draw and the sending run.
class TForm1 final : public QMainWindow, public MainView, private SettingsLoadObserver {
    Q_OBJECT

public:
    explicit TForm1(AppState& state);

    void setDialogs(const MainWindowDialogs& dialogs);

    void resetList() override;
    void addParticipantRow(const DEELNEMER& deelnemer) override;
    void showParticipants(const DeelnemerLijst& lijst) override;
    void setStatusText(const std::string& text) override;
    void setProgressText(const std::string& text) override;
    bool stopRequested() const override;
    void setTrekEnabled(bool enabled) override;
    void setStuurEnabled(bool enabled) override;
    void showParticipantsReminder() override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createMenu();
    void createControls();
    // Adds a row without painting it, for lists shown whole.
    void appendRow(const DEELNEMER& deelnemer);
    void showParticipantsHint();

    // The start-up sequence, once, right after the window is first shown.
    void FormActivate();
    void voorbeeldExecute();
    void opnieuwExecute();
    void openFolderExecute();
    void editTemplateExecute();
    void openLogExecute();
    void FileExit1Execute();
    void smtpExecute();
    void deelnemersExecute();
    void uitsluitingenExecute();
    void verlanglijstjesExecute();
    void HelpContents1Execute();
    void AboutExecute();
    void btnTrekClick();
    void btnStuurClick();

    // The lots of the last run that did not arrive; only they can be sent again.
    void setMislukt(std::vector<UndeliveredLot> mislukt);
    // The participants again, painted once.
    void fillList();

    void debugLoggingLoaded(bool debugLogging) override;
    void participantLoaded(const DEELNEMER& deelnemer) override;

    AppState& state_;
    MainWindowDialogs dialogs_;
    bool startUpQueued_ = false;
    QPointer<HelpWindow> helpWindow_;

    QTreeWidget* ListView1;
    QElapsedTimer rowPainted_; // since the list was last painted for an added row
    QPushButton* btnTrek;
    QPushButton* btnStuur;
    QPushButton* btnStoppen; // shown during a run
    bool stopRequested_ = false;
    QStatusBar* StatusBar1;
    ProgressLabel* progressLabel_;
    ListHint* participantsHint_;
    QAction* opnieuw_;
    MailMessage Bericht; // reused for every lot message
    std::vector<UndeliveredLot> mislukt_;
};

} // namespace briefels
