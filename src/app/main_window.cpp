/*
 * Builds the main window: a menu, the participant list with its hint, the draw, send and stop
 * buttons, and a status bar with a progress label. It answers the view calls of the draw and the
 * sending run. Controls sit at designed places, and resizeEvent gives the list whatever the window
 * gains. The dialogs come later through setDialogs and are dereferenced by the handlers that open
 * them. FormActivate runs once, queued on the window's first real expose. Menu and button handlers
 * are connected through guardedHandler.
 */
#include "main_window.h"

#include "about_box.h"
#include "app_state.h"
#include "confirm_box.h"
#include "draw/draw.h"
#include "exclusions_dialog.h"
#include "guarded_handler.h"
#include "help_window.h"
#include "last_column_fit.h"
#include "list_hint.h"
#include "mailing/lot_message.h"
#include "mailing/lot_preview.h"
#include "mailing/sending_run.h"
#include "message_preview.h"
#include "open_with_desktop.h"
#include "participants_dialog.h"
#include "participants_reminder.h"
#include "pixel_font.h"
#include "progress_label.h"
#include "resend_dialog.h"
#include "settings_reminder.h"
#include "show_modal.h"
#include "smtp_settings_dialog.h"
#include "template_editor.h"
#include "user_message.h"
#include "window_placement.h"
#include "worker_thread_runner.h"
#include "wish_lists_dialog.h"

#include <algorithm>
#include <filesystem>

#include <QAction>
#include <QCloseEvent>
#include <QFont>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRect>
#include <QSize>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QTreeWidget>
#include <QWindow>

namespace briefels {

namespace {

// The designed window and the places in it. The list takes what the window
// gains or loses; the buttons stay below it.
constexpr QSize designedSize(830, 640);
// Places are in pixels of the designed 830 by 640 window; resizeEvent shifts them by the
// difference from the actual size.
constexpr QRect listPlace(32, 72, 724, 358);
constexpr QRect trekPlace(48, 520, 120, 25);
constexpr QRect stuurPlace(200, 520, 120, 25);
constexpr QRect stoppenPlace(352, 520, 120, 25);
constexpr QSize smallestList(200, 100);

// A row painted costs about a millisecond. Painting more often than a screen
// shows a new picture shows nothing more, and a draw of thousands would keep
// the window busy for seconds.
constexpr qint64 rowPaintIntervalMs = 16;

} // namespace

TForm1::TForm1(AppState& state) : state_(state) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Briefels"));
    setFont(pixelFont("MS Sans Serif", 13));
    resize(designedSize);
    // With the smallest list of 200 by 100, the minimum window is 830 - 724 + 200 = 306 wide and
    // 640 - 358 + 100 = 382 high.
    setMinimumSize(designedSize - listPlace.size() + smallestList);
    createMenu();
    createControls();
    // The columns and widths are set before the hint is laid over the list.
    resetList();
    // Uses the state as it is at construction; FormActivate shows the hint again once the settings
    // are loaded.
    showParticipantsHint();
    centreOnScreen(*this);
}

void TForm1::setDialogs(const MainWindowDialogs& dialogs) {
    // The pointers are copied as they are. Each must be set before the handler or the start-up
    // that opens it runs.
    dialogs_ = dialogs;
}

void TForm1::createMenu() {
    QMenuBar* menu = menuBar();
    menu->setObjectName(QStringLiteral("ActionMainMenuBar1"));
    menu->setFont(pixelFont("Tahoma", 14));

    // Every item gets an object name and sends its triggered signal through guardedHandler to a
    // member handler. The action is returned so the caller can add a shortcut, icon or tooltip.
    const auto addItem = [this](QMenu* parent, const QString& name, const QString& text,
                                void (TForm1::*handler)()) {
        QAction* action = parent->addAction(text);
        action->setObjectName(name);
        connect(action, &QAction::triggered, this, guardedHandler(this, handler));
        return action;
    };

    QMenu* bestand = menu->addMenu(QStringLiteral("&Bestand"));
    addItem(bestand, QStringLiteral("voorbeeld"), QStringLiteral("&Voorbeeld van het bericht"),
            &TForm1::voorbeeldExecute);
    opnieuw_ =
        addItem(bestand, QStringLiteral("opnieuw"),
                QStringLiteral("&Mislukte briefels opnieuw sturen"), &TForm1::opnieuwExecute);
    // Off until a run leaves undelivered lots; setMislukt turns it on.
    opnieuw_->setEnabled(false);
    bestand->addSeparator();
    addItem(bestand, QStringLiteral("openFolder"), QStringLiteral("Map met &bestanden openen"),
            &TForm1::openFolderExecute);
    addItem(bestand, QStringLiteral("editTemplate"), QStringLiteral("&Sjabloon bewerken"),
            &TForm1::editTemplateExecute);
    addItem(bestand, QStringLiteral("openLog"), QStringLiteral("&Logbestand openen"),
            &TForm1::openLogExecute);
    bestand->addSeparator();
    QAction* exit = addItem(bestand, QStringLiteral("FileExit1"), QStringLiteral("E&inde"),
                            &TForm1::FileExit1Execute);
    exit->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    // Ctrl+Q as every desktop program quits, beside the program's own Ctrl+E.
    exit->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_E), QKeySequence(Qt::CTRL | Qt::Key_Q)});
    exit->setToolTip(QStringLiteral("Exit"));

    QMenu* instellingen = menu->addMenu(QStringLiteral("&Instellingen"));
    addItem(instellingen, QStringLiteral("smtp"), QStringLiteral("&SMTP"), &TForm1::smtpExecute)
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    addItem(instellingen, QStringLiteral("deelnemers"), QStringLiteral("&Deelnemers"),
            &TForm1::deelnemersExecute)
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    addItem(instellingen, QStringLiteral("uitsluitingen"), QStringLiteral("&Uitsluitingen"),
            &TForm1::uitsluitingenExecute)
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_U));
    addItem(instellingen, QStringLiteral("verlanglijstjes"), QStringLiteral("&Verlanglijstjes"),
            &TForm1::verlanglijstjesExecute);

    QMenu* help = menu->addMenu(QStringLiteral("H&elp"));
    QAction* contents = addItem(help, QStringLiteral("HelpContents1"), QStringLiteral("&Inhoud"),
                                &TForm1::HelpContents1Execute);
    contents->setIcon(style()->standardIcon(QStyle::SP_DialogHelpButton));
    contents->setToolTip(QStringLiteral("Help Contents"));
    contents->setShortcut(QKeySequence::HelpContents);
    addItem(help, QStringLiteral("About"), QStringLiteral("I&nfo"), &TForm1::AboutExecute);
}

void TForm1::createControls() {
    auto* client = new QWidget(this);
    setCentralWidget(client);
    const QFont controlFont = pixelFont("Arial", 17);

    ListView1 = new QTreeWidget(client);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setGeometry(listPlace);
    ListView1->setFont(controlFont);
    ListView1->setRootIsDecorated(false);
    ListView1->setUniformRowHeights(true);     // adding a row must not re-lay out every row
    ListView1->setFocusPolicy(Qt::ClickFocus); // not in the tab order
    ListView1->setAccessibleName(QStringLiteral("Deelnemers"));
    ListView1->header()->setSectionsMovable(false);
    // The stretch is off because fitLastColumnToWidth sizes the last column itself.
    ListView1->header()->setStretchLastSection(false);
    fitLastColumnToWidth(*ListView1);
    // The hint lies over the list's viewport and stays there while the rows change.
    participantsHint_ = new ListHint(
        QStringLiteral("Voeg deelnemers toe via Instellingen > Deelnemers (Ctrl+D)"), *ListView1);
    participantsHint_->setObjectName(QStringLiteral("participantsHint"));

    btnTrek = new QPushButton(QStringLiteral("&Trek briefels"), client);
    btnTrek->setObjectName(QStringLiteral("btnTrek"));
    btnTrek->setGeometry(trekPlace);
    btnTrek->setFont(controlFont);

    connect(btnTrek, &QPushButton::clicked, this, guardedHandler(this, &TForm1::btnTrekClick));

    btnStuur = new QPushButton(QStringLiteral("&Stuur briefels"), client);
    btnStuur->setObjectName(QStringLiteral("btnStuur"));
    btnStuur->setGeometry(stuurPlace);
    btnStuur->setFont(controlFont);
    connect(btnStuur, &QPushButton::clicked, this, guardedHandler(this, &TForm1::btnStuurClick));

    btnStoppen = new QPushButton(QStringLiteral("Sto&ppen"), client);
    btnStoppen->setObjectName(QStringLiteral("btnStoppen"));
    btnStoppen->setAccessibleName(QStringLiteral("Stoppen"));
    btnStoppen->setGeometry(stoppenPlace);
    btnStoppen->setFont(controlFont);
    btnStoppen->hide();
    connect(btnStoppen, &QPushButton::clicked, this, [this] {
        // The run reads this flag through stopRequested.
        stopRequested_ = true;
        btnStoppen->setEnabled(false); // the run ends after the message on its way
    });

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setFixedHeight(24);
    StatusBar1->setAccessibleName(QStringLiteral("Status"));
    setStatusBar(StatusBar1);

    // A permanent widget, so the messages of setStatusText do not cover it.
    progressLabel_ = new ProgressLabel(*StatusBar1);
    StatusBar1->addPermanentWidget(progressLabel_);
}

void TForm1::resetList() {
    // Clears the rows; the column count, labels and widths are set again below.
    ListView1->clear();
    ListView1->setColumnCount(2);
    ListView1->setHeaderLabels({QStringLiteral("Naam"), QStringLiteral("E-mail")});
    // Together 720, within the designed list's 724. The last-column fit later widens or narrows
    // column 1 as the viewport changes.
    ListView1->setColumnWidth(0, 240);
    ListView1->setColumnWidth(1, 480);
    ListView1->setHeaderHidden(false);
}

void TForm1::appendRow(const DEELNEMER& deelnemer) {
    // The item adds itself to the list as a top-level row, and the list owns it.
    new QTreeWidgetItem(ListView1, {QString::fromStdString(deelnemer.naam),
                                    QString::fromStdString(deelnemer.email)});
}

void TForm1::addParticipantRow(const DEELNEMER& deelnemer) {
    appendRow(deelnemer);
    // The first added row paints at once because the timer is not yet valid. After that, a row
    // added within 16 ms of the last paint is only appended. A fast loop of 1000 rows therefore
    // paints about once per 16 ms, not 1000 times.
    if (!rowPainted_.isValid() || rowPainted_.elapsed() >= rowPaintIntervalMs) {
        // repaint rather than update, so the row shows now, even while the adding loop keeps
        // events from being handled.
        ListView1->viewport()->repaint();
        rowPainted_.start();
    }
}

void TForm1::showParticipants(const DeelnemerLijst& lijst) {
    // The whole list is replaced and painted once, not once per row.
    resetList();
    for (const DEELNEMER& deelnemer : lijst) {
        appendRow(deelnemer);
    }
    ListView1->viewport()->repaint();
}

void TForm1::setStatusText(const std::string& text) {
    StatusBar1->showMessage(QString::fromStdString(text));
    // Painted at once, so the text shows even while the caller keeps the event loop busy.
    StatusBar1->repaint();
}

void TForm1::setProgressText(const std::string& text) {
    progressLabel_->setProgressText(text);
}

// Until a draw is possible the empty list says where participants are added.
void TForm1::showParticipantsHint() {
    participantsHint_->setVisible(state_.deelnemerLijst.size() < minimumDeelnemers);
}

void TForm1::setTrekEnabled(bool enabled) {
    btnTrek->setEnabled(enabled);
}

void TForm1::setStuurEnabled(bool enabled) {
    btnStuur->setEnabled(enabled);
}

void TForm1::showParticipantsReminder() {
    showModal(*dialogs_.participantsReminder);
}

void TForm1::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    // A window of 1000 by 700 gains 170 by 60. The list grows to 894 by 418, and the buttons move
    // down 60 to y 580.
    const QSize gained = size() - designedSize;
    ListView1->setGeometry(listPlace.adjusted(0, 0, gained.width(), gained.height()));
    btnTrek->setGeometry(trekPlace.translated(0, gained.height()));
    btnStuur->setGeometry(stuurPlace.translated(0, gained.height()));
    btnStoppen->setGeometry(stoppenPlace.translated(0, gained.height()));
}

// Activation events do not arrive on every platform; the first expose does.
void TForm1::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!startUpQueued_) {
        // The filter stays only until the start-up is queued, so a later show installs nothing.
        windowHandle()->installEventFilter(this);
    }
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    // An expose can also come for a window that is not on screen; isExposed keeps to the first one
    // that actually shows it.
    if (!startUpQueued_ && watched == windowHandle() && event->type() == QEvent::Expose &&
        windowHandle()->isExposed()) {
        startUpQueued_ = true;
        // Removed at once, so no later expose queues the start-up a second time.
        windowHandle()->removeEventFilter(this);
        // Queued, so that the window is on screen before the start-up shows a dialog.
        QTimer::singleShot(0, this, guardedHandler(this, &TForm1::FormActivate));
    }
    return QMainWindow::eventFilter(watched, event);
}

void TForm1::closeEvent(QCloseEvent* event) {
    // Closed during a run: the run ends after the message on its way, then the
    // program. The user is asked first; on the way out (SIGTERM) nobody is.
    if (runInProgress()) {
        // quitDuringRun is checked again after the question. A termination that came while the
        // question was open then closes the window, even when the user answered no.
        const bool goOn = !quitDuringRun() &&
                          !askYesNo("Het versturen is nog bezig. Stoppen en afsluiten?", this) &&
                          !quitDuringRun();
        if (goOn) {
            // Ignored: the window stays open and the run goes on.
            event->ignore();
            return;
        }
        // Only the run is asked to stop; the close itself is accepted below.
        stopRequested_ = true;
    }
    if (helpWindow_) {
        helpWindow_->close();
    }
    QMainWindow::closeEvent(event);
}

void TForm1::FormActivate() {
    // Both buttons are off while the settings load. The draw button returns only with enough
    // participants, and the send button waits for setStuurEnabled.
    btnTrek->setEnabled(false);
    btnStuur->setEnabled(false);
    loadSettings(state_, *this);
    ListView1->viewport()->repaint(); // the loaded rows, painted once
    const Settings& settings = state_.settings;
    bool openSettings = false;
    // Without a server name or reply address the reminder shows. Its OpenSettings answer is kept
    // until the end of the start-up.
    if (settings.smtpServernaam.empty() || settings.smtpAntwoordadres.empty()) {
        openSettings = showModal(*dialogs_.settingsReminder) == TForm4::OpenSettings;
    }
    btnTrek->setEnabled(state_.deelnemerLijst.size() >= minimumDeelnemers);
    showParticipantsHint();
    // Asked for in the reminder; opened once the start-up is complete.
    if (openSettings) {
        smtpExecute();
    }
}

void TForm1::debugLoggingLoaded(bool debugLogging) {
    // The same button is relabelled for debug logging; btnStuurClick then asks none of its
    // questions.
    btnStuur->setText(debugLogging ? QStringLiteral("Briefels &loggen")
                                   : QStringLiteral("&Stuur briefels"));
    // Clears any rows already in the list.
    resetList();
}

void TForm1::participantLoaded(const DEELNEMER& deelnemer) {
    appendRow(deelnemer);
}

void TForm1::btnTrekClick() {
    // A second draw sends everybody another name: the first one may already be bought for.
    if (state_.briefelsVerstuurd > 0 &&
        !AskQuestion("Er zijn al " + std::to_string(state_.briefelsVerstuurd) +
                         " briefels verstuurd. Opnieuw trekken geeft iedereen een ander lootje. "
                         "Toch opnieuw trekken?",
                     "Ja", "Nee")) {
        return;
    }
    // A new draw drops the progress text, the failed lots of the last run and the sent count,
    // because those belong to the earlier lots.
    setProgressText("");
    setMislukt({});
    state_.briefelsVerstuurd = 0;
    trekBriefels(state_, *this);
}

void TForm1::btnStuurClick() {
    if (!state_.settings.debugLogging) {
        // Every question needs a yes. The first no ends the click before anything is sent.
        for (const std::string& vraag : verzendVragen(state_)) {
            if (!askYesNo(vraag, this)) {
                return;
            }
        }
    }
    setProgressText("");
    setMislukt({});
    // Reset for each run, so a stop pressed during the last run does not end this one at once.
    stopRequested_ = false;
    // Filled by the run as lots fail. It is kept also when the run throws, so the lots that failed
    // before the throw can still be sent again.
    std::vector<UndeliveredLot> mislukt;
    try {
        // Scoped to the run: it ends on a normal return and on a throw alike.
        const RunStopButton stop(*btnStoppen);
        stuurBriefels(state_, Bericht, *this, mislukt);
    } catch (...) {
        setMislukt(std::move(mislukt));
        // Rethrown, so the guarded handler around the click still sees the error.
        throw;
    }
    setMislukt(std::move(mislukt));
    // Who did not get a lot, and why, shows at once; the window can be closed as soon.
    // Queued, so that it opens once the click on the send button is over.
    if (!mislukt_.empty() && isVisible() && !quitDuringRun()) {
        QTimer::singleShot(0, this, guardedHandler(this, &TForm1::opnieuwExecute));
    }
}

bool TForm1::stopRequested() const {
    return stopRequested_ || quitDuringRun();
}

void TForm1::setMislukt(std::vector<UndeliveredLot> mislukt) {
    mislukt_ = std::move(mislukt);
    // The resend item is enabled exactly while there are lots to send again.
    opnieuw_->setEnabled(!mislukt_.empty());
}

void TForm1::fillList() {
    // clear removes only the rows; the columns and their widths stay.
    ListView1->clear();
    for (const DEELNEMER& deelnemer : state_.deelnemerLijst) {
        appendRow(deelnemer);
    }
    ListView1->viewport()->repaint(); // once, not per row
}

void TForm1::voorbeeldExecute() {
    // Composed into a fresh message, so Bericht, which the runs reuse, is left alone.
    MailMessage voorbeeld;
    composeLotPreview(voorbeeld, state_);
    MessagePreview preview(previewLines(voorbeeld), this);
    // An empty warning leaves the preview's warning label hidden.
    preview.setWarning(onbekendePlaatshoudersTekst(state_));
    showModal(preview);
}

void TForm1::opnieuwExecute() {
    ResendDialog dialog(state_, mislukt_, this);
    if (showModal(dialog) == QDialog::Accepted) {
        // A corrected address shows in the list; the count is the run's own.
        fillList();
        // Only lots that still count as offered are failures. With 20 participants and 3 such
        // lots, the summary is given 17 and 3.
        const auto failed =
            std::size_t(std::count_if(mislukt_.begin(), mislukt_.end(),
                                      [](const UndeliveredLot& lot) { return lot.offered(); }));
        setProgressText(sendingSummary(state_.deelnemerLijst.size() - failed, failed));
    }
    // Set from mislukt_ whatever the dialog's answer.
    opnieuw_->setEnabled(!mislukt_.empty());
}

void TForm1::openFolderExecute() {
    // openWithDesktop throws when the desktop cannot open the folder.
    openWithDesktop(state_.files.folder());
}

void TForm1::editTemplateExecute() {
    TemplateEditor editor(state_, this);
    showModal(editor);
    if (editor.wantsOtherEditor()) {
        // The template goes to the desktop's editor only after the built-in editor has closed.
        openWithDesktop(state_.files.templateFile());
    }
}

void TForm1::openLogExecute() {
    const std::string log = state_.files.logFile();
    // Checked first, so a missing log gives a message that names its path.
    if (!std::filesystem::exists(log)) {
        ShowMessage("Er is nog geen logbestand: " + log);
        return;
    }
    openWithDesktop(log);
}

void TForm1::FileExit1Execute() {
    close();
}

void TForm1::smtpExecute() {
    showModal(*dialogs_.smtpSettings);
}

void TForm1::deelnemersExecute() {
    showModal(*dialogs_.participants);
    setProgressText("");
    setMislukt({});
    // The editor may have replaced the list: a new draw is needed before sending.
    fillList();
    // Kept in step with the list the editor left.
    state_.deelnemersAantal = static_cast<int>(state_.deelnemerLijst.size());
    // Off because any earlier draw no longer matches the list.
    btnStuur->setEnabled(false);
    btnTrek->setEnabled(state_.deelnemerLijst.size() >= minimumDeelnemers);
    showParticipantsHint();
}

void TForm1::uitsluitingenExecute() {
    // A draw waiting to be sent may break a new pair: it needs drawing again.
    if (showModal(*dialogs_.exclusions) == QDialog::Accepted && btnStuur->isEnabled()) {
        btnStuur->setEnabled(false);
        setProgressText("");
        btnTrek->setEnabled(state_.deelnemerLijst.size() >= minimumDeelnemers);
    }
}

void TForm1::verlanglijstjesExecute() {
    WishListsDialog dialog(state_, this);
    showModal(dialog);
}

void TForm1::HelpContents1Execute() {
    // Made once and kept. QPointer turns null if the help window is destroyed, and it is then made
    // again.
    if (!helpWindow_) {
        helpWindow_ = new HelpWindow(state_.files.folder(), this);
    }
    // Centred only when hidden, so an open help window the user moved keeps its place.
    if (!helpWindow_->isVisible()) {
        centreOver(*helpWindow_, *this);
    }
    // Shown, raised and activated, so a help window already open comes to the front.
    helpWindow_->show();
    helpWindow_->raise();
    helpWindow_->activateWindow();
}

void TForm1::AboutExecute() {
    showModal(*dialogs_.about);
}

} // namespace briefels
