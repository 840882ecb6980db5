/*
 * Edits the message template and the subject, date and amount settings, next to a live preview for
 * the first participant. The constructor loads the template file, or the built-in example when
 * there is no file, and records both the text and the settings as the saved state. Every edit
 * rebuilds the preview and the note on unknown placeholders. OK writes the file first and then the
 * settings. Annuleren, Escape and the other-editor button all pass through reject, which asks
 * before dropping changes. Line endings are shown as LF and written back as CRLF when the file had
 * them.
 */
#include "template_editor.h"

#include "app_state.h"
#include "confirm_box.h"
#include "error_report.h"
#include "files/atomic_file.h"
#include "files/input_file.h"
#include "mailing/lot_message.h"
#include "mailing/lot_preview.h"
#include "placeholder_marks.h"

#include <filesystem>

#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace briefels {

namespace {

// key is what gets inserted between braces. text carries a mnemonic, so it cannot serve as the
// inserted text.
struct PlaceholderButton {
    const char* key;
    const char* text; // with its mnemonic
    const char* hint;
};

constexpr PlaceholderButton placeholderButtons[] = {
    {"naam", "{&naam}", "De volledige naam van de deelnemer"},
    {"voornaam", "{&voornaam}", "Het eerste woord van de naam van de deelnemer"},
    {"briefel", "{b&riefel}", "De naam die de deelnemer getrokken heeft"},
    {"datum", "{da&tum}", "De datum uit het veld Datum"},
    {"bedrag", "{bedra&g}", "Het bedrag uit het veld Bedrag"},
    {"wensen", "{&wensen}", "Het verlanglijstje van wie de deelnemer getrokken heeft"},
};

// Returns an empty text if the resource cannot be opened.
QString exampleTemplate() {
    QFile example(QStringLiteral(":/example/briefels.txt"));
    return example.open(QIODevice::ReadOnly) ? QString::fromUtf8(example.readAll()) : QString();
}

QLabel* labelFor(const QString& text, QWidget* buddy, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setBuddy(buddy);
    return label;
}

} // namespace

TemplateEditor::TemplateEditor(AppState& state, QWidget* parent) : QDialog(parent), state_(state) {
    setObjectName(QStringLiteral("TemplateEditor"));
    setWindowTitle(QStringLiteral("Sjabloon bewerken"));
    resize(940, 540); // fits a screen of 1024 × 600 with its frame
    createControls();

    const std::string fileName = state_.files.templateFile();
    std::error_code ignored;
    // symlink_status looks at the link itself, so a link to nowhere still counts as an existing
    // file and is not replaced by the example.
    if (std::filesystem::exists(std::filesystem::symlink_status(fileName, ignored))) {
        std::string text = readTemplateText(fileName);
        // A single CRLF anywhere is enough for writeTemplate to write every line ending as CRLF.
        crLf_ = text.find("\r\n") != std::string::npos;
        // Stored with LF because toPlainText() gives LF. Otherwise an untouched CRLF file would
        // always count as changed.
        savedText_ =
            QString::fromStdString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    } else {
        // The example becomes the saved text, so an unedited example counts as no change and
        // closing does not ask.
        savedText_ = exampleTemplate();
    }
    // A copy, so changed() compares against the settings as they were when the editor opened or
    // was last saved.
    savedSettings_ = state_.settings.bericht;
    Onderwerp->setText(QString::fromStdString(savedSettings_.onderwerp));
    Datum->setText(QString::fromStdString(savedSettings_.datum));
    Bedrag->setText(QString::fromStdString(savedSettings_.bedrag));
    Sjabloon->setPlainText(savedText_);
    showPreview();
    Sjabloon->setFocus();
}

void TemplateEditor::createControls() {
    // Every field recomputes the preview on each keystroke.
    const auto lineEdit = [this](const char* name, const QString& accessible) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QString::fromUtf8(name));
        edit->setAccessibleName(accessible);
        connect(edit, &QLineEdit::textChanged, this, [this] { showPreview(); });
        return edit;
    };
    Onderwerp = lineEdit("Onderwerp", QStringLiteral("Onderwerp"));
    Onderwerp->setPlaceholderText(
        QString::fromUtf8(standaardOnderwerp.data(), qsizetype(standaardOnderwerp.size())));
    Datum = lineEdit("Datum", QStringLiteral("Datum"));
    Datum->setPlaceholderText(QStringLiteral("bijvoorbeeld zaterdag 5 december"));
    Bedrag = lineEdit("Bedrag", QStringLiteral("Bedrag"));
    Bedrag->setPlaceholderText(QStringLiteral("bijvoorbeeld € 15"));

    auto* velden = new QGridLayout;
    velden->addWidget(labelFor(QStringLiteral("Onderwer&p:"), Onderwerp, this), 0, 0);
    velden->addWidget(Onderwerp, 0, 1, 1, 3);
    velden->addWidget(labelFor(QStringLiteral("&Datum:"), Datum, this), 1, 0);
    velden->addWidget(Datum, 1, 1);
    velden->addWidget(labelFor(QStringLiteral("&Bedrag:"), Bedrag, this), 1, 2);
    velden->addWidget(Bedrag, 1, 3);

    Sjabloon = new QPlainTextEdit(this);
    Sjabloon->setObjectName(QStringLiteral("Sjabloon"));
    Sjabloon->setAccessibleName(QStringLiteral("Sjabloon"));
    Sjabloon->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Tab moves the focus instead of typing a tab character.
    Sjabloon->setTabChangesFocus(true);
    new PlaceholderMarks(*Sjabloon->document());
    connect(Sjabloon, &QPlainTextEdit::textChanged, this, [this] { showPreview(); });

    auto* invoegen = new QHBoxLayout;
    invoegen->addWidget(new QLabel(QStringLiteral("Invoegen:"), this));
    for (const PlaceholderButton& button : placeholderButtons) {
        auto* knop = new QPushButton(QString::fromUtf8(button.text), this);
        // The inserted text is built from key. For example, the button labelled "{&naam}" inserts
        // "{naam}".
        const QString placeholder = u'{' + QString::fromUtf8(button.key) + u'}';
        knop->setObjectName(QStringLiteral("btn_") + QString::fromUtf8(button.key));
        knop->setAccessibleName(placeholder);
        const QString hint = QString::fromUtf8(button.hint);
        knop->setToolTip(hint);
        knop->setAccessibleDescription(hint);
        // Without focus the buttons cannot take the cursor away from the template text.
        knop->setFocusPolicy(Qt::NoFocus); // the text keeps its cursor
        connect(knop, &QPushButton::clicked, this, [this, placeholder] {
            Sjabloon->insertPlainText(placeholder);
            Sjabloon->setFocus();
        });
        invoegen->addWidget(knop);
    }
    invoegen->addStretch();

    lblOnbekend = new QLabel(this);
    lblOnbekend->setObjectName(QStringLiteral("lblOnbekend"));
    lblOnbekend->setWordWrap(true);

    Voorbeeld = new QPlainTextEdit(this);
    Voorbeeld->setObjectName(QStringLiteral("Voorbeeld"));
    Voorbeeld->setAccessibleName(QStringLiteral("Voorbeeld van het bericht"));
    Voorbeeld->setReadOnly(true);
    Voorbeeld->setLineWrapMode(QPlainTextEdit::NoWrap);

    auto* links = new QVBoxLayout;
    links->addWidget(labelFor(QStringLiteral("&Sjabloon:"), Sjabloon, this));
    links->addWidget(Sjabloon);
    links->addWidget(lblOnbekend);
    auto* rechts = new QVBoxLayout;
    rechts->addWidget(
        labelFor(QStringLiteral("Voorbee&ld voor de eerste deelnemer:"), Voorbeeld, this));
    rechts->addWidget(Voorbeeld);
    auto* teksten = new QHBoxLayout;
    teksten->addLayout(links, 1);
    teksten->addLayout(rechts, 1);

    btnAndereEditor = new QPushButton(QStringLiteral("Openen in andere &editor"), this);
    btnAndereEditor->setObjectName(QStringLiteral("btnAndereEditor"));
    btnAndereEditor->setAccessibleName(QStringLiteral("Openen in andere editor"));
    btnOk = new QPushButton(QStringLiteral("&OK"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setAccessibleName(QStringLiteral("OK"));
    // A QDialog triggers its default button on Enter. With no auto-default button, Enter stays a
    // line break in the text.
    btnOk->setAutoDefault(false); // Enter belongs to the text
    btnAnnuleren = new QPushButton(QStringLiteral("&Annuleren"), this);
    btnAnnuleren->setObjectName(QStringLiteral("btnAnnuleren"));
    btnAnnuleren->setAccessibleName(QStringLiteral("Annuleren"));
    btnAnnuleren->setAutoDefault(false);
    btnAndereEditor->setAutoDefault(false);
    connect(btnOk, &QPushButton::clicked, this, [this] { runGuarded([this] { btnOkClick(); }); });
    // This goes through the reject override, so Annuleren asks about unsaved changes like Escape
    // does.
    connect(btnAnnuleren, &QPushButton::clicked, this, &TemplateEditor::reject);
    connect(btnAndereEditor, &QPushButton::clicked, this,
            [this] { runGuarded([this] { btnAndereEditorClick(); }); });

    auto* knoppen = new QHBoxLayout;
    knoppen->addWidget(btnAndereEditor);
    knoppen->addStretch();
    knoppen->addWidget(btnOk);
    knoppen->addWidget(btnAnnuleren);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(velden);
    layout->addLayout(invoegen);
    layout->addLayout(teksten, 1);
    layout->addLayout(knoppen);
}

// Starts from the saved settings, so any BerichtInstellingen fields this form does not show keep
// their saved values.
BerichtInstellingen TemplateEditor::shownSettings() const {
    BerichtInstellingen instellingen = savedSettings_;
    instellingen.onderwerp = Onderwerp->text().toStdString();
    instellingen.datum = Datum->text().toStdString();
    instellingen.bedrag = Bedrag->text().toStdString();
    return instellingen;
}

bool TemplateEditor::changed() const {
    const BerichtInstellingen shown = shownSettings();
    return Sjabloon->toPlainText() != savedText_ || shown.onderwerp != savedSettings_.onderwerp ||
           shown.datum != savedSettings_.datum || shown.bedrag != savedSettings_.bedrag;
}

void TemplateEditor::showPreview() {
    const std::string text = Sjabloon->toPlainText().toStdString();
    MailMessage bericht;
    composeLotPreview(bericht, state_, text, shownSettings());
    QStringList lines;
    for (const std::string& line : previewLines(bericht)) {
        lines.append(QString::fromStdString(line));
    }
    Voorbeeld->setPlainText(lines.join(u'\n'));

    // The note is hidden when every placeholder is known, so it takes no room.
    const std::vector<std::string> onbekend = onbekendePlaatshouders(templateLines(text));
    lblOnbekend->setText(onbekend.empty()
                             ? QString()
                             : QString::fromStdString("Wordt niets: " + opsomming(onbekend)));
    lblOnbekend->setVisible(!onbekend.empty());
}

// Converts LF back to CRLF only when the file had CRLF. savedText_ keeps the LF form.
void TemplateEditor::writeTemplate(const QString& shown) {
    QString text = shown;
    if (crLf_) {
        text.replace(u'\n', QStringLiteral("\r\n"));
    }
    const std::string fileName = state_.files.templateFile();
    // The template is the user's own text: it keeps its mode, and a link to nowhere is no template.
    if (!replaceFileAtomically(fileName, text.toStdString(), Replacement::sameMode)) {
        // Throws before savedText_ is updated, so after a failed write the text still counts as
        // changed.
        throw Exception("Kan sjabloon " + fileName + " niet opslaan");
    }
    savedText_ = shown;
}

// The template is written first. If that throws, the settings are neither stored nor marked as
// saved.
void TemplateEditor::save() {
    writeTemplate(Sjabloon->toPlainText());
    state_.settings.bericht = shownSettings();
    storeMessageSettings(state_);
    savedSettings_ = state_.settings.bericht;
}

// A failed write keeps the window open, so the text is not lost.
void TemplateEditor::btnOkClick() {
    // If save throws, accept is never reached.
    save();
    accept();
}

// Without changes the dialog closes straight away. With changes, saving goes through the guarded
// btnOkClick, so a failed save reports its error and leaves the dialog open.
void TemplateEditor::reject() {
    closeAskingToSave(
        this, changed(), [this] { runGuarded([this] { btnOkClick(); }); },
        [this] { QDialog::reject(); });
}

// Two editors on one file would overwrite each other's work: this one closes.
void TemplateEditor::btnAndereEditorClick() {
    // The flag is set only for the duration of the closing attempt.
    wantsOtherEditor_ = true;
    reject();
    // Still visible means the close was refused, or the save failed, so the editor stays and the
    // flag is cleared.
    if (isVisible()) {
        wantsOtherEditor_ = false;
        return;
    }
    // The other editor starts from the example too.
    std::error_code ignored;
    if (!std::filesystem::exists(
            std::filesystem::symlink_status(state_.files.templateFile(), ignored))) {
        // Writes the example when no template file exists yet. If the close had saved, the file
        // would already exist, so nothing is overwritten.
        writeTemplate(savedText_);
    }
}

} // namespace briefels
