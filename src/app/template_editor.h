#pragma once

#include "files/settings.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace briefels {

struct AppState;

// Bestand > Sjabloon bewerken: the lot message's template with its subject,
// date and amount, and beside it the message as the first participant gets
// it, with stand-ins for what a draw gives. OK writes the template (in one
// step, like the settings file) and the Bericht settings.
class TemplateEditor final : public QDialog {
    Q_OBJECT

public:
    // Reads the template, or starts from the example when there is none. A
    // template that cannot be read is refused with the reader's error.
    explicit TemplateEditor(AppState& state, QWidget* parent = nullptr);

    // The organiser asked for the template in another editor; the file is there.
    bool wantsOtherEditor() const { return wantsOtherEditor_; }

public slots:
    // Escape and the close box: asks first when something changed.
    void reject() override;

private:
    void createControls();
    bool changed() const;
    BerichtInstellingen shownSettings() const;
    void showPreview();
    // Writes the template, then the settings; an error says which failed.
    void save();
    void writeTemplate(const QString& shown);
    void btnOkClick();
    void btnAndereEditorClick();

    AppState& state_;
    bool crLf_ = false; // the file's own line ends, kept when it is written
    QString savedText_;
    BerichtInstellingen savedSettings_;
    bool wantsOtherEditor_ = false;

    QLineEdit* Onderwerp;
    QLineEdit* Datum;
    QLineEdit* Bedrag;
    QPlainTextEdit* Sjabloon;
    QLabel* lblOnbekend;
    QPlainTextEdit* Voorbeeld;
    QPushButton* btnAndereEditor;
    QPushButton* btnOk;
    QPushButton* btnAnnuleren;
};

} // namespace briefels
