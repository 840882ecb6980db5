#include "participants_dialog.h"

#include "app_state.h"
#include "confirm_box.h"
#include "error_report.h"
#include "exception.h"
#include "files/settings.h"
#include "guidance_texts.h"
#include "import/participant_import.h"
#include "mail/address_check.h"
#include "mail/blocking_call.h"
#include "participants_grid.h"
#include "pixel_font.h"
#include "progress_label.h"
#include "text_helpers.h"
#include "user_message.h"
#include "worker_thread_runner.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRect>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QSize>
#include <QStatusBar>
#include <QStyle>
#include <QVBoxLayout>

namespace briefels {

namespace {

// The grid shows at least this many participant rows, and more when the list needs them.
constexpr int gridRows = 99;

// The designed editor; on a lower screen the grid gives up height, down to
// its header and three rows, so that the buttons below it stay in sight.
constexpr QSize designedSize(768, 640);
constexpr QRect gridPlace(8, 72, 728, 385);
constexpr int smallestGridHeight = 30 + 3 * 30;
constexpr int rowButtonsTop = 466;
constexpr int buttonsTop = 536;

const QString incompleteRowText =
    QStringLiteral("Vul naam en e-mailadres allebei in, of maak de rij leeg");
const QString takeInEntryRowText =
    QStringLiteral("Druk op Enter om de nieuwe deelnemer toe te voegen");
const QString belowEntryRowText =
    QStringLiteral("Een nieuwe deelnemer typt u in de eerste lege rij");
const QString fullListText =
    QStringLiteral("Een lijst heeft hoogstens 10.000 deelnemers: deze deelnemer kan er niet bij");

} // namespace

TForm3::TForm3(AppState& state, QWidget* parent) : QDialog(parent), state_(state) {
    setObjectName(QStringLiteral("Form3"));
    setWindowTitle(QStringLiteral("Deelnemers instellingen"));
    setFont(pixelFont("MS Sans Serif", 13));
    setFixedWidth(designedSize.width());
    setMaximumHeight(designedSize.height());
    setMinimumHeight(designedSize.height() - gridPlace.height() + smallestGridHeight);
    resize(designedSize);

    Grid1 = new ParticipantsGrid(this);
    Grid1->setObjectName(QStringLiteral("Grid1"));
    Grid1->setAccessibleName(QStringLiteral("Deelnemers"));
    Grid1->setGeometry(gridPlace);
    Grid1->setFont(pixelFont("Arial", 17));
    Grid1->setColumnCount(2);
    Grid1->setRowCount(gridRows);
    Grid1->verticalHeader()->hide();
    Grid1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    Grid1->verticalHeader()->setMinimumSectionSize(1);
    Grid1->verticalHeader()->setDefaultSectionSize(30);
    Grid1->horizontalHeader()->setFixedHeight(30);
    Grid1->horizontalHeader()->setSectionsClickable(false);
    Grid1->horizontalHeader()->setHighlightSections(false);
    Grid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    Grid1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Grid1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    Grid1->setShowGrid(true);
    Grid1->setWordWrap(false);
    Grid1->setCornerButtonEnabled(false);
    Grid1->setHandlers({
        .selectCell =
            [this](int col, int row) {
                bool allowed = false;
                runGuarded([&] { allowed = Grid1SelectCell(col, row); });
                explainMove(allowed);
                return allowed;
            },
        .keyDown =
            [this](int& key, Qt::KeyboardModifiers modifiers) {
                // A failing handler ends the key's way through the grid.
                const int pressed = std::exchange(key, 0);
                runGuarded([&] {
                    int k = pressed;
                    Grid1KeyDown(k, modifiers);
                    key = k;
                });
                showParticipantCount();
            },
        .keyPress =
            [this](char& key) {
                const char typed = std::exchange(key, '\0');
                runGuarded([&] {
                    char k = typed;
                    Grid1KeyPress(k);
                    key = k;
                });
                showParticipantCount();
            },
        .enter = [this] { runGuarded([this] { Grid1Enter(); }); },
        .exit = [this] { runGuarded([this] { Grid1Exit(); }); },
    });
    connect(Grid1, &ParticipantsGrid::typedTextChanged, this, [this] { showParticipantCount(); });
    connect(Grid1, &QTableWidget::itemChanged, this, &TForm3::markAddress);
    connect(QApplication::clipboard(), &QClipboard::dataChanged, this,
            [this] { celBufferCurrent = false; });
    createRowButtons();

    btnTest = new QPushButton(QStringLiteral("&Test"), this);
    btnTest->setObjectName(QStringLiteral("btnTest"));
    btnTest->setGeometry(40, buttonsTop, 75, 25);
    btnTest->setFont(pixelFont("Arial", 17));
    btnTest->setIcon(style()->standardIcon(QStyle::SP_MessageBoxInformation));
    connect(btnTest, &QPushButton::clicked, this,
            [this] { runGuarded([this] { btnTestClick(); }); });

    btnStoppen = new QPushButton(QStringLiteral("Sto&ppen"), this);
    btnStoppen->setObjectName(QStringLiteral("btnStoppen"));
    btnStoppen->setAccessibleName(QStringLiteral("Stoppen"));
    btnStoppen->setGeometry(130, buttonsTop, 100, 25);
    btnStoppen->setFont(pixelFont("Arial", 17));
    btnStoppen->hide();
    connect(btnStoppen, &QPushButton::clicked, this, [this] {
        stopRequested_ = true;
        btnStoppen->setEnabled(false); // the mailing ends after the message on its way
    });

    btnOk = new QPushButton(QStringLiteral("&OK"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setGeometry(640, buttonsTop, 75, 25);
    btnOk->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    btnOk->setDefault(true);
    connect(btnOk, &QPushButton::clicked, this, &TForm3::storeAndClose);

    btnImport = new QPushButton(QStringLiteral("&Importeren…"), this);
    btnImport->setObjectName(QStringLiteral("btnImport"));
    btnImport->setGeometry(606, 40, 130, 25);
    btnImport->setFont(pixelFont("Arial", 17));
    connect(btnImport, &QPushButton::clicked, this,
            [this] { runGuarded([this] { btnImportClick(); }); });
    chooseImportFile_ = [this] {
        return QFileDialog::getOpenFileName(
                   this, QStringLiteral("Deelnemers importeren"), QString(),
                   QStringLiteral("Adresbestanden (*.csv *.vcf *.txt);;CSV-bestanden (*.csv "
                                  "*.txt);;vCard-bestanden (*.vcf);;Alle bestanden (*)"))
            .toStdString();
    };

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setFixedHeight(24);
    StatusBar1->setSizeGripEnabled(false); // the editor keeps its size
    StatusBar1->setAccessibleName(QStringLiteral("Status"));
    auto* bottom = new QVBoxLayout(this);
    bottom->setContentsMargins(0, 0, 0, 0);
    bottom->addStretch();
    bottom->addWidget(StatusBar1);
    progressLabel_ = new ProgressLabel(*StatusBar1);
    StatusBar1->addPermanentWidget(progressLabel_);

    setTabOrder(Grid1, btnImport);
    setTabOrder(btnImport, btnTest);
    setTabOrder(btnTest, btnOk);
}

void TForm3::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous()) {
        runGuarded([this] { FormActivate(); });
    }
}

void TForm3::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    const int gained = height() - designedSize.height();
    Grid1->setGeometry(gridPlace.adjusted(0, 0, 0, gained));
    for (QWidget* below :
         {static_cast<QWidget*>(btnRijInvoegen), static_cast<QWidget*>(btnRijVerwijderen),
          static_cast<QWidget*>(participantCount)}) {
        below->move(below->x(), rowButtonsTop + gained);
    }
    btnTest->move(btnTest->x(), buttonsTop + gained);
    btnStoppen->move(btnStoppen->x(), buttonsTop + gained);
    btnOk->move(btnOk->x(), buttonsTop + gained);
}

// Escape and the close box: typed participants are not lost without a question.
void TForm3::reject() {
    // Asked now, while the grid may have the focus: the question takes it away.
    const bool rebuild = Grid1->holdsFocus();
    closeAskingToSave(
        this, hasChanges(),
        [this, rebuild] {
            if (rebuild) {
                Grid1Exit();
            }
            storeAndClose();
        },
        [this] { QDialog::reject(); });
}

// The grid shows anything else than the stored participants, as opening put them there.
bool TForm3::hasChanges() const {
    const DeelnemerLijst& stored = state_.deelnemerLijst;
    for (int row = 1; row <= Grid1->lastRow(); ++row) {
        const auto index = static_cast<std::size_t>(row - 1);
        const bool storedRow = index < stored.size();
        if (Grid1->cell(0, row) != (storedRow ? stored[index].naam : std::string()) ||
            Grid1->cell(1, row) != (storedRow ? stored[index].email : std::string())) {
            return true;
        }
    }
    return false;
}

// OK: doubtful addresses are stored only when the user says so, and then the
// dialog ends, also when storing failed.
void TForm3::storeAndClose() {
    bool confirmed = false;
    runGuarded([this, &confirmed] { confirmed = confirmDoubtfulAddresses(); });
    if (!confirmed) {
        return; // nothing stored; the user corrects the addresses first
    }
    runGuarded([this] { btnOkClick(); });
    accept();
}

void TForm3::FormActivate() {
    celBuffer.clear();
    celBufferCurrent = false;
    Grid1->setColumnWidth(0, 240);
    Grid1->setColumnWidth(1, 460);
    Grid1->setHorizontalHeaderLabels({QStringLiteral("naam"), QStringLiteral("e-mail")});
    state_.werkLijst = state_.deelnemerLijst;
    fillGrid();
    StatusBar1->clearMessage();
    StatusBar1->repaint();
    // The previous opening's current cell may lie below the new entry row.
    Grid1->setCurrentCellUnchecked(0, 1);
    // Typing starts in the grid, whichever control had the focus when it last closed.
    Grid1->setFocus();
    showRowButtons();
}

bool TForm3::Grid1SelectCell(int /*ACol*/, int ARow) {
    const int r = Grid1->row();
    if (ARow > rijAantal + 1) {
        return false;
    }
    if (ARow == r) {
        return true;
    }
    if (r == rijAantal + 1) {
        const bool naam = filled(0, r);
        const bool email = filled(1, r);
        if (naam && email) {
            if (!roomForAnother()) {
                return false;
            }
            takeInEntryRow();
            return true;
        }
        return !naam && !email;
    }
    return filled(0, r) && filled(1, r);
}

void TForm3::Grid1KeyDown(int& Key, Qt::KeyboardModifiers Shift) {
    const int c = Grid1->col();
    const int r = Grid1->row();
    if (Shift & Qt::ControlModifier) {
        switch (Key) {
        case Qt::Key_C:
            if (filled(c, r)) {
                Key = 0;
                copyCell(c, r);
            }
            break;
        case Qt::Key_V:
            if (const std::string text = textToPaste(); !text.empty()) {
                Key = 0;
                Grid1->setCell(c, r, text);
            }
            break;
        case Qt::Key_X:
            if (filled(c, r)) {
                Key = 0;
                copyCell(c, r);
                Grid1->setCell(c, r, std::string());
            }
            break;
        case Qt::Key_End:
            Key = 0;
            Grid1->setCol(0);
            Grid1->setRow(rijAantal + 1);
            break;
        case Qt::Key_Home:
            Key = 0;
            Grid1->setCol(0);
            Grid1->setRow(1);
            break;
        default:
            break;
        }
    } else if (Shift & Qt::ShiftModifier) {
        switch (Key) {
        case Qt::Key_Insert:
            if (insertSavedRow()) {
                Key = 0;
            }
            break;
        case Qt::Key_Delete:
            Key = 0;
            deleteRow();
            break;
        default:
            break;
        }
    }
}

// Ctrl+C and Ctrl+X: the cell's text goes to the editor's own buffer and to
// the system clipboard, so that it can be pasted in other programs as well.
void TForm3::copyCell(int col, int row) {
    celBuffer = Trim(Grid1->cell(col, row));
    QApplication::clipboard()->setText(QString::fromStdString(celBuffer));
    celBufferCurrent = true; // after setText, whose change notice clears it
}

// Ctrl+V on a cell not being edited: the buffer while nothing else was copied
// since, else the first line of whatever was copied elsewhere.
std::string TForm3::textToPaste() const {
    if (celBufferCurrent && !celBuffer.empty()) {
        return celBuffer;
    }
    QString text = QApplication::clipboard()->text();
    if (const qsizetype lineEnd = text.indexOf(u'\n'); lineEnd >= 0) {
        text.truncate(lineEnd);
    }
    if (text.endsWith(u'\r')) {
        text.chop(1);
    }
    return text.toStdString();
}

// Shift+Insert: only with a saved row, which goes in above the current row.
bool TForm3::insertSavedRow() {
    if (bewaardeRij.naam.empty() && bewaardeRij.email.empty()) {
        return false;
    }
    if (!roomForAnother()) {
        refuseFullList();
        return true;
    }
    const int r = Grid1->row();
    for (int a = rijAantal + 1; a > r; --a) {
        copyRow(a - 1, a);
    }
    takeInEntryRow();
    Grid1->setCell(0, r, bewaardeRij.naam);
    Grid1->setCell(1, r, bewaardeRij.email);
    setWensen(r, bewaardeRij.wensen);
    return true;
}

// Shift+Delete: a complete row is saved first; the entry row stays. True when
// a row was removed.
bool TForm3::deleteRow() {
    const int r = Grid1->row();
    if (r > rijAantal) {
        return false;
    }
    if (filled(0, r) && filled(1, r)) {
        bewaardeRij = {Trim(Grid1->cell(0, r)), Trim(Grid1->cell(1, r)), wensen(r)};
    }
    for (int a = r; a <= rijAantal; ++a) {
        copyRow(a + 1, a);
    }
    --rijAantal;
    showRowButtons();
    return true;
}

void TForm3::Grid1KeyPress(char& Key) {
    if (Key != '\r' && Key != '\t') {
        return;
    }
    const int c = Grid1->col();
    const int r = Grid1->row();
    if (r == rijAantal + 1) {
        if (filled(0, r) && filled(1, r) && (Key == '\r' || c == 1)) {
            Key = 0;
            if (!roomForAnother()) {
                refuseFullList();
                return;
            }
            takeInEntryRow();
            Grid1->setCol(0);
            Grid1->setRow(r + 1);
        }
        return;
    }
    if (Key == '\r') {
        Key = 0;
        Grid1->setCol(0);
        Grid1->setRow(r + 1);
    }
}

void TForm3::Grid1Enter() {
    Grid1->viewport()->repaint();
}

void TForm3::Grid1Exit() {
    state_.werkLijst.clear();
    for (int row = 1; row <= rijAantal + 1; ++row) {
        std::string naam = Trim(Grid1->cell(0, row));
        std::string email = Trim(Grid1->cell(1, row));
        if (!naam.empty() && !email.empty()) {
            state_.werkLijst.emplace_back(std::move(naam), std::move(email));
            state_.werkLijst.back().wensen = wensen(row);
        }
    }
    rijAantal = static_cast<int>(state_.werkLijst.size());
}

void TForm3::btnOkClick() {
    rebuildIfGridFocused();
    state_.deelnemerLijst = state_.werkLijst;
    storeParticipants(state_);
}

void TForm3::btnTestClick() {
    rebuildIfGridFocused();
    stopRequested_ = false;
    const RunStopButton stop(*btnStoppen);
    sendParticipantTestMessages(state_, state_.werkLijst, Bericht, *this);
}

// The participants from the file come after the complete rows; a row that
// misses its name or address is no participant and makes way for them.
void TForm3::btnImportClick() {
    rebuildIfGridFocused();
    const std::string fileName = chooseImportFile_();
    if (fileName.empty()) {
        return;
    }
    ParticipantImport result;
    try {
        // A large or slow file is read while the window paints and takes no input.
        runBlocking([&] { result = importParticipants(fileName, state_.werkLijst); });
    } catch (const ImportError& error) {
        ShowMessage(error.what());
        throw Exception("Kan invoerbestand niet lezen");
    }
    if (!result.deelnemers.empty()) {
        for (const ImportedParticipant deelnemer : result.deelnemers) {
            state_.werkLijst.emplace_back(std::string(deelnemer.naam), std::string(deelnemer.email));
        }
        fillGrid();
        Grid1->setCurrentCellUnchecked(0, rijAantal + 1);
    }
    ShowMessage(importSummary(result));
}

void TForm3::rebuildIfGridFocused() {
    if (Grid1->holdsFocus()) {
        Grid1Exit();
    }
}

void TForm3::fillGrid() {
    rijAantal = static_cast<int>(state_.werkLijst.size());
    // A list longer than the grid gets the rows it needs, its entry row included.
    Grid1->clearCells(std::max(gridRows, rijAantal + 1));
    int row = 1;
    for (const DEELNEMER& deelnemer : state_.werkLijst) {
        Grid1->setCell(0, row, deelnemer.naam);
        Grid1->setCell(1, row, deelnemer.email);
        setWensen(row, deelnemer.wensen);
        ++row;
    }
    showParticipantCount();
}

bool TForm3::filled(int col, int row) const {
    return !Trim(Grid1->cell(col, row)).empty();
}

bool TForm3::roomForAnother() const {
    return std::size_t(rijAantal) < maxDeelnemers;
}

void TForm3::refuseFullList() {
    moveRefusal = fullListText;
    StatusBar1->showMessage(moveRefusal);
}

// The entry row becomes a participant row; the grid grows when the new entry
// row would lie below its last row.
void TForm3::takeInEntryRow() {
    ++rijAantal;
    Grid1->ensureRow(rijAantal + 1);
}

void TForm3::copyRow(int from, int to) {
    Grid1->setCell(0, to, Grid1->cell(0, from));
    Grid1->setCell(1, to, Grid1->cell(1, from));
    Grid1->setRowData(to, Grid1->rowData(from));
}

Verlanglijstje TForm3::wensen(int row) const {
    return wensenUit(Grid1->rowData(row).toString().toStdString());
}

void TForm3::setWensen(int row, const Verlanglijstje& wensen) {
    Grid1->setRowData(row, QString::fromStdString(wensenRegel(wensen)));
}

void TForm3::setStatusText(const std::string& text) {
    StatusBar1->showMessage(QString::fromStdString(text));
    StatusBar1->repaint();
}

void TForm3::setTestButtonsEnabled(bool enabled) {
    btnOk->setEnabled(enabled);
    btnTest->setEnabled(enabled);
}

// The row commands for the mouse. The buttons take no focus, so the grid keeps
// its current cell and open editor, and the keys' own code runs as if pressed.
void TForm3::createRowButtons() {
    const auto addButton = [this](const QString& name, const QString& text, const QString& hint,
                                  QStyle::StandardPixmap icon, int left, int width) {
        auto* button = new QPushButton(style()->standardIcon(icon), text, this);
        button->setObjectName(name);
        button->setToolTip(hint);
        button->setFocusPolicy(Qt::NoFocus);
        button->setGeometry(left, rowButtonsTop, width, 25);
        return button;
    };
    btnRijInvoegen = addButton(
        QStringLiteral("btnRijInvoegen"), QStringLiteral("Rij in&voegen"),
        QStringLiteral("Zet de laatst verwijderde rij terug boven de huidige rij (Shift+Insert)"),
        QStyle::SP_ArrowUp, 8, 130);
    btnRijVerwijderen = addButton(
        QStringLiteral("btnRijVerwijderen"), QStringLiteral("&Rij verwijderen"),
        QStringLiteral("Verwijder de huidige rij (Shift+Delete)"), QStyle::SP_TrashIcon, 146, 140);
    const auto rowCommand = [this](bool (TForm3::*command)()) {
        return [this, command] {
            // Back to the grid, so that OK rebuilds the list from it; an open
            // editor keeps the focus, as it does for the keys.
            if (!Grid1->holdsFocus()) {
                Grid1->setFocus();
            }
            runGuarded([this, command] { (this->*command)(); });
            showParticipantCount();
        };
    };
    connect(btnRijInvoegen, &QPushButton::clicked, this, rowCommand(&TForm3::insertSavedRow));
    connect(btnRijVerwijderen, &QPushButton::clicked, this, rowCommand(&TForm3::deleteRow));

    participantCount = new QLabel(this);
    participantCount->setObjectName(QStringLiteral("participantCount"));
    participantCount->setGeometry(300, rowButtonsTop, 200, 25);
}

// Nothing to put back disables the insert button: its key would do nothing either.
void TForm3::showRowButtons() {
    btnRijInvoegen->setEnabled(!bewaardeRij.naam.empty() || !bewaardeRij.email.empty());
}

// The participants as OK would store them now: every complete row, as typed.
void TForm3::showParticipantCount() {
    std::size_t complete = 0;
    for (int row = 1; row <= rijAantal + 1 && row <= Grid1->lastRow(); ++row) {
        if (filled(0, row) && filled(1, row)) {
            ++complete;
        }
    }
    participantCount->setText(QString::fromStdString(participantCountText(complete)));
}

// A refused move says why in the status bar; the next move that succeeds clears it.
void TForm3::explainMove(bool allowed) {
    if (allowed) {
        if (!moveRefusal.isEmpty() && StatusBar1->currentMessage() == moveRefusal) {
            StatusBar1->clearMessage();
        }
        moveRefusal.clear();
        return;
    }
    const int r = Grid1->row();
    const bool naam = filled(0, r);
    const bool email = filled(1, r);
    if (r == rijAantal + 1 ? naam != email : !(naam && email)) {
        moveRefusal = incompleteRowText;
    } else if (r == rijAantal + 1 && naam && !roomForAnother()) {
        moveRefusal = fullListText;
    } else if (r == rijAantal + 1 && naam) {
        moveRefusal = takeInEntryRowText;
    } else {
        moveRefusal = belowEntryRowText;
    }
    StatusBar1->showMessage(moveRefusal);
}

// An address that is not sent gets a warning sign and says why when pointed at.
void TForm3::markAddress(QTableWidgetItem* item) {
    if (item->column() != 1) {
        return;
    }
    const QSignalBlocker quiet(Grid1); // the marks are no change of the text
    if (isUnsendableAddress(item->text().toStdString())) {
        item->setIcon(style()->standardIcon(QStyle::SP_MessageBoxWarning));
        item->setToolTip(QString::fromStdString(unsendableAddressHint()));
    } else {
        item->setIcon(QIcon());
        item->setToolTip(QString());
    }
}

// Addresses that cannot be one are stored only when the user says so.
bool TForm3::confirmDoubtfulAddresses() {
    rebuildIfGridFocused();
    const std::string question = doubtfulAddressesQuestion(state_.werkLijst);
    return question.empty() || askYesNo(question, this);
}

void TForm3::setProgressText(const std::string& text) {
    progressLabel_->setProgressText(text);
}

} // namespace briefels
